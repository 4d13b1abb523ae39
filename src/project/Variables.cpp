// Placeholder until variables and links are written.
#include "app/MainForm.h"

void TMainForm::ClearVariables() {}
void TMainForm::RoomRemoved(int) {}
