// The exchange: a room with every kind of instrument, each with its own
// variable, plus variables nobody shows; file lists whose numbers may name
// no variable at all; files that hold anything, or are missing, or are a
// folder. Start, one exchange tick, one display tick, stop, in either mode.
#include "ExchangeCase.h"
#include "FuzzSupport.h"

#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"

#include <QFile>
#include <QTimer>

#include <memory>

namespace {

constexpr const char *Harness = "exchange_tick";

QString PathOf(TExchangeCase::TPath path)
{
    switch (path) {
    case TExchangeCase::InFile:
        return Fuzz::WorkPath(QStringLiteral("in.dat"));
    case TExchangeCase::OutFile:
        return Fuzz::WorkPath(QStringLiteral("out.dat"));
    case TExchangeCase::NoFile:
        return Fuzz::WorkPath(QStringLiteral("missing.dat"));
    case TExchangeCase::Folder:
        break;
    }
    return Fuzz::WorkFolder();
}

QList<TFileDescription> Descriptions(const QList<TExchangeCase::TFile> &files)
{
    QList<TFileDescription> descriptions;
    for (const TExchangeCase::TFile &file : files)
        descriptions.append({PathOf(file.Path), file.Vars});
    return descriptions;
}

void PrepareFile(const QString &path, bool missing, const QByteArray &bytes)
{
    QFile::remove(path);
    if (!missing && !Fuzz::WriteFile(path, bytes))
        Fuzz::Violated(Harness, QStringLiteral("cannot write %1").arg(path));
}

// As the operator places them: each instrument gets a variable of its own.
TBaseIndicator *PlaceEveryKind(TCRForm &room)
{
    TBaseIndicator *control = nullptr;
    int left = 0;
    for (const TInstrumentKind &kind : InstrumentKinds()) {
        std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(kind.Tag);
        if (!instrument)
            continue;
        instrument->setLeft(left);
        left += 40;
        if (!control && instrument->Mode() == TBaseIndicator::Control)
            control = instrument.get();
        room.InsertIndicator(std::move(instrument));
    }
    return control;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    const TExchangeCase c = TExchangeCase::Decode(Fuzz::Bytes(data, size));
    TCRForm &room = Fuzz::FreshRoom();
    TProject &project = Fuzz::Project();
    TExchange &exchange = project.Exchange();
    TBaseIndicator *control = PlaceEveryKind(room);
    for (int i = 0; i < c.ExtraInputs; ++i)
        project.AddInput();
    for (int i = 0; i < c.ExtraOutputs; ++i)
        project.AddOutPut();
    exchange.setInFiles(Descriptions(c.InFiles));
    exchange.setOutFiles(Descriptions(c.OutFiles));
    exchange.setDosMode(c.DosMode);
    PrepareFile(PathOf(TExchangeCase::InFile), c.InMissing, c.InBytes);
    PrepareFile(PathOf(TExchangeCase::OutFile), c.OutMissing, c.OutBytes);
    QFile::remove(PathOf(TExchangeCase::NoFile));

    if (exchange.StartExchange()) {
        if (c.ControlChanges && control)
            project.ControlChanged(control);
        // A "Dos Mode" tick lets events run between its attempts; should it
        // keep trying, only the operator would end it: here a timer stops
        // the exchange, once every input file has had its pause after reading.
        QTimer operatorStops;
        operatorStops.setSingleShot(true);
        QObject::connect(&operatorStops, &QTimer::timeout, &exchange, &TExchange::StopExchange);
        if (c.DosMode)
            operatorStops.start(20 + 15 * int(c.InFiles.size()));
        exchange.ExchangeTimerTimer();
        operatorStops.stop();
        if (exchange.IsBusy())
            Fuzz::Violated(Harness, QStringLiteral("the exchange tick left ExchangeBusy set"));
        exchange.DisplayTimerTimer();
        exchange.StopExchange();
        Fuzz::Note(QStringLiteral("the exchange ran a tick"));
    } else {
        Fuzz::Note(QStringLiteral("the exchange does not start"));
    }
    Fuzz::Finish();
    return 0;
}
