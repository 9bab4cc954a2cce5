#include "ui/job_runner.h"

#include <QDateTime>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <new>
#include <thread>

#include "base/errors.h"
#include "base/job_progress.h"
#include "core/convert.h"

namespace {

constexpr int kTick = 50;  // how often the progress is looked at (milliseconds)

}  // namespace

TJobRunner::TJobRunner(QProgressBar* bar, QPushButton* cancel, std::vector<QWidget*> lock, QObject* parent)
    : QObject(parent), FBar(bar), FCancel(cancel), FLock(std::move(lock)), FTimer(new QTimer(this)),
      FNow([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    FBar->setRange(0, 1000);
    FBar->hide();
    FCancel->hide();
    FTimer->setInterval(kTick);
    connect(FTimer, &QTimer::timeout, this, &TJobRunner::ShowProgress);
    connect(FCancel, &QPushButton::clicked, this, &TJobRunner::Cancel);
}

TJobRunner::~TJobRunner() = default;

void TJobRunner::Cancel()
{
    if (FJob == nullptr)
        return;
    FJob->Cancel();
    FCancel->setEnabled(false);
}

void TJobRunner::ShowProgress()
{
    if (FJob == nullptr || FNow() - FStarted < FShowDelay)
        return;
    const int done = FJob->PerMille();
    // A job that has said nothing of its progress yet shows that it is busy.
    if (done == 0)
        FBar->setRange(0, 0);
    else {
        FBar->setRange(0, 1000);
        FBar->setValue(done);
    }
    FBar->show();
    FCancel->show();
}

TJobRunner::TOutcome TJobRunner::Run(const std::function<void()>& work, TErrorRecord& error)
{
    if (Running()) {  // one job at a time: the controls that start jobs are disabled meanwhile
        error = {TErrorKind::Cancelled, kJobCancelledMessage};
        return joCancelled;
    }
    TJobProgress job;
    FJob = &job;
    FStarted = FNow();
    std::vector<QWidget*> locked;
    for (QWidget* w : FLock)
        if (w->isEnabled()) {
            w->setEnabled(false);
            locked.push_back(w);
        }
    FCancel->setEnabled(true);
    FBar->setRange(0, 1000);
    FBar->setValue(0);
    FTimer->start();

    TOutcome outcome = joDone;
    TErrorRecord failure;
    QEventLoop loop;
    std::thread worker([&] {
        {
            const TJobScope scope(job);
            try {
                work();
            } catch (...) {
                failure = CurrentErrorRecord();
                outcome = failure.Kind == TErrorKind::Cancelled ? joCancelled : joFailed;
            }
        }
        // Posted to the window's thread: it ends the wait even when posted before the wait began.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    FTimer->stop();
    FJob = nullptr;
    FBar->hide();
    FCancel->hide();
    for (QWidget* w : locked)
        w->setEnabled(true);
    error = std::move(failure);
    return outcome;
}
