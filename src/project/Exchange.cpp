// Placeholder until the exchange cycle is written.
#include "app/MainForm.h"

void TMainForm::StartExcahge1Click() {}
void TMainForm::RestoreTBClick() {}
void TMainForm::UpdateOutFile(TBaseIndicator *) {}
void TMainForm::StartExchange() {}
void TMainForm::StopExchange() {}
void TMainForm::ExchangeTimerTimer() {}
void TMainForm::DisplayTimerTimer() {}
void TMainForm::CreateDefaultOutInFiles() {}
void TMainForm::OpenInputsFile(const QString &, QTreeWidget *) {}
