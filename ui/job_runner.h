#pragma once
// Runs the window's long work (a preview, a conversion) off the window's thread. The caller waits in
// a local event loop, so the window goes on repainting and answering while the job runs; the
// controls it names are disabled meanwhile. From a short delay on, a progress bar shows how far the
// job has got and a cancel button stops it: the job ends at its next progress report, giving up
// whatever it made (an output file under construction is removed).
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class TJobProgress;
struct TErrorRecord;

class TJobRunner : public QObject {
    Q_OBJECT

public:
    enum TOutcome { joDone, joFailed, joCancelled };

    // bar and cancel are shown only while a job runs past the delay; lock is disabled while any job runs.
    TJobRunner(QProgressBar* bar, QPushButton* cancel, std::vector<QWidget*> lock, QObject* parent = nullptr);
    ~TJobRunner() override;

    // Runs work on a worker thread and returns when it has ended. joFailed and joCancelled put what
    // it raised into error, as its record (kind and message).
    TOutcome Run(const std::function<void()>& work, TErrorRecord& error);
    bool Running() const { return FJob != nullptr; }
    // Asks the running job to stop (nothing without one).
    void Cancel();

    // How long a job runs before its progress shows (milliseconds), and the clock that tells (the
    // milliseconds since some fixed moment; the system clock unless one is given).
    void SetShowDelay(int milliseconds) { FShowDelay = milliseconds; }
    void SetClock(std::function<qint64()> now) { FNow = std::move(now); }

private:
    void ShowProgress();

    QProgressBar* FBar;
    QPushButton* FCancel;
    std::vector<QWidget*> FLock;
    QTimer* FTimer;
    TJobProgress* FJob = nullptr;
    int FShowDelay = 500;
    qint64 FStarted = 0;
    std::function<qint64()> FNow;
};
