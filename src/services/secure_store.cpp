/*
 * Reads, writes and deletes single texts in the OS store, with one QtKeychain job per call. Each
 * method builds its job with makeJob and awaits it in finish, which turns the outcome into a bool
 * or a VeluntIoError.
 */
#include "services/secure_store.h"

#include "services/errors.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct JobDeleter
{
    // The coroutine can resume while the job is still emitting finished, so the job must outlive
    // that call.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // The returned pointer owns the job; auto-delete would give it a second owner.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job; true when it finished, false when it found no entry.
QCoro::Task<bool> finish(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished)
        throw VeluntIoError(QStringLiteral("The secure store did not answer"));
    // Must come before the general check, because a missing entry is an error code too.
    if (job->error() == QKeychain::EntryNotFound)
        co_return false;
    if (job->error() != QKeychain::NoError)
        throw VeluntIoError(QStringLiteral("Secure store: ") + job->errorString());
    co_return true;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout)
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    if (!co_await finish(job.get(), m_timeout))
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await finish(job.get(), m_timeout);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    // The result is dropped: deleting a key that has no entry counts as done.
    co_await finish(job.get(), m_timeout);
}
