/*
 * Makes random tokens, identifiers and codes, and hashes and checks passwords. Every password
 * derivation goes through deriveKey, which queues it for the hashing threads and blocks the caller
 * until the key is there. A stored hash carries its own salt and iteration count, so
 * verifyPassword needs nothing but that text and the password.
 */
#include "engine/secrets.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace Secrets {
namespace {

// For new hashes only: verification takes the count from the stored text, so older hashes still
// verify after a change here.
constexpr int passwordIterations = 120000;
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Password hashes run on a few threads of their own, at most half the cores, at
// a lower priority: the worker that asked waits without using a core, and a
// request that does not hash gets the processor first when both are ready.
class HashingThreads
{
public:
    explicit HashingThreads(unsigned count)
    {
        // Detached threads go on using this object, so it must never be destroyed.
        for (unsigned i = 0; i < count; ++i)
            std::thread([this] { serve(); }).detach();
    }

    QByteArray run(std::function<QByteArray()> work)
    {
        // An exception thrown by the work is kept in the future and thrown again by get() in the
        // calling thread.
        std::packaged_task<QByteArray()> task(std::move(work));
        std::future<QByteArray> result = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_ready.notify_one();
        return result.get();
    }

private:
    [[noreturn]] void serve()
    {
        // Given a thread's id, Linux changes the priority of that thread alone, not of the
        // process.
        setpriority(PRIO_PROCESS, pid_t(gettid()), hashingNiceness);
        while (true) {
            std::unique_lock lock(m_mutex);
            // The condition is tested under the lock, so a task queued before the wait began is
            // not missed.
            m_ready.wait(lock, [this] { return !m_tasks.empty(); });
            std::packaged_task<QByteArray()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Released before the hash runs; otherwise the threads would hash one at a time and
            // callers could not queue.
            lock.unlock();
            task();
        }
    }

    static constexpr int hashingNiceness = 5;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::packaged_task<QByteArray()>> m_tasks;
};

// Eight cores give four threads; one core, or an unknown number reported as 0, gives one.
QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    // Lives as long as the process, like its detached threads.
    static HashingThreads *const threads
        = new HashingThreads(std::max(1U, std::thread::hardware_concurrency() / 2));
    // Capturing by reference is sound because run returns only after the work has ended.
    return threads->run([&] {
        return QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, keyBytes);
    });
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QString newToken()
{
    return QString::fromLatin1(randomBytes(32).toBase64(base64Url));
}

QString newId()
{
    return QString::fromLatin1(randomBytes(16).toHex());
}

QString newEmailCode()
{
    // The bound is exclusive, so values run from 0 to 999999; 42 becomes "000042".
    const quint32 value = QRandomGenerator::system()->bounded(1000000u);
    return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
}

QByteArray sha256Hex(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool constantTimeEquals(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length; one differing bit anywhere leaves the result
    // non-zero.
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

QString hashPassword(const QString &password)
{
    // Fresh on each call, so equal passwords are stored as different texts.
    const QByteArray salt = randomBytes(saltBytes);
    const QByteArray key = deriveKey(password, salt, passwordIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(passwordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 has no "$", so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return constantTimeEquals(deriveKey(password, salt, iterations), expected);
}

void verifyAgainstNothing(const QString &password)
{
    // Made once and reused, since the derived key is thrown away and only the work counts.
    static const QByteArray salt = randomBytes(saltBytes);
    deriveKey(password, salt, passwordIterations);
}

} // namespace Secrets
