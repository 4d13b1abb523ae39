#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class TCRForm;
class TProject;
class TScriptedDialogs;

// The entry point every harness defines: libFuzzer calls it, and so does our
// replay program over the regression corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// What the harnesses share. One process runs many inputs, so everything here
// is made once and reused: the application on Qt's offscreen platform,
// dialogs that answer at once (nothing may wait for a user), sound that
// plays nothing, a scratch folder and one project.
namespace Fuzz {

// Makes all of the above on the first call; every harness calls it first.
void Start();
// Tears it all down in order, the scratch folder included: for programs
// that end by returning from main (the replay, the seed maker).
void Stop();

// A file name in the process's scratch folder.
QString WorkPath(const QString &name);
QString WorkFolder();

// The shared project as it stands.
TProject &Project();
// The shared project, cleared as a new project is (NewPrjInitiate), its
// home in the scratch folder, the dialogs' record emptied.
TProject &FreshProject();
// FreshProject with one empty room, the current one.
TCRForm &FreshRoom();

// What the station has shown since the project was last cleared.
TScriptedDialogs &Dialogs();

// Ends a run: what was deleted later goes now, so nothing piles up between inputs.
void Finish();

QByteArray Bytes(const uint8_t *data, size_t size);
bool WriteFile(const QString &path, const QByteArray &bytes);

// A property the station must keep did not hold: tell what, and stop the
// process, so that libFuzzer keeps the input (and the replay fails).
[[noreturn]] void Violated(const char *harness, const QString &what);

// With TARVEL_FUZZ_VERBOSE set, how each input ended and Qt's warnings go
// to standard error; otherwise both stay quiet, since libFuzzer's own
// report is what one reads.
void Note(const QString &text);

// Where two byte strings part, for the message of a failed comparison.
QString FirstDifference(const QByteArray &a, const QByteArray &b);

} // namespace Fuzz
