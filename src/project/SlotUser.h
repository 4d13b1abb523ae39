#pragma once

#include <functional>

// An instrument as the exchange sees it: the slots it holds and how it takes
// their values. The project knows the rooms and their instruments and walks
// them for the exchange, which knows only slots.
class TSlotUser
{
public:
    // A control writes its value slot (an output); a display reads.
    virtual bool IsControl() const = 0;
    // Entry 0 is the value slot; an entry may be empty.
    virtual int SlotCount() const = 0;
    virtual double *Slot(int entry) const = 0;
    virtual void setSlot(int entry, double *slot) = 0;
    virtual void SyncValue() = 0;

protected:
    ~TSlotUser() = default;
};

using TSlotUserVisit = std::function<void(TSlotUser &)>;
// Visits every slot user there is at the time of the call.
using TSlotUserWalk = std::function<void(const TSlotUserVisit &)>;
