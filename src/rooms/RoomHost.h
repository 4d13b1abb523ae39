#pragma once

#include <QString>

class TClassRegistry;
class TCRForm;

// What a room asks of whoever keeps it (the project): the room only reads
// through this; what happens on the room it reports through its signals.
class TRoomHost
{
public:
    virtual ~TRoomHost() = default;

    // The classes that panel files and the clipboard may name.
    virtual const TClassRegistry &Classes() const = 0;
    // The room's number among the open rooms (1 = first), 0 when not listed.
    virtual int RoomNumber(const TCRForm *room) const = 0;
    // How many rooms the host keeps: a new room takes the next Tag.
    virtual int RoomCount() const = 0;
    // While the exchange runs a room may not be closed.
    virtual bool ExchangeRunning() const = 0;
    // The instrument kind a placing click creates (the Tag of the armed tool button).
    virtual int ArmedTool() const = 0;
    // The name of the input whose value slot that is; empty for any other slot.
    virtual QString InputNameOfSlot(const double *slot) const = 0;
    // Where the file dialogs of a room and its instruments start (panel
    // files, pictures, sounds): the project's folder, or the station's home
    // while the project has no file.
    virtual QString DialogFolder() const = 0;
};
