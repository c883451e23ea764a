/*
 * Shows Qt file dialogs as coroutines: each method builds a dialog, waits in run for the user and
 * returns what was chosen, or nothing on cancel. The dialog is owned by the method's coroutine
 * frame, so the pointer handed to run stays valid while it waits.
 */
#include "services/desktop_dialogs.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace {

// Released through the event loop, not at once, because the coroutine may end while a signal of
// the dialog is still being delivered.
struct DialogDeleter
{
    void operator()(QFileDialog *dialog) const { dialog->deleteLater(); }
};
using DialogPtr = std::unique_ptr<QFileDialog, DialogDeleter>;

DialogPtr makeDialog(const QString &title, QFileDialog::FileMode mode)
{
    DialogPtr dialog(new QFileDialog(nullptr, title));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

// The chosen paths, or an empty list when the dialog was cancelled.
QCoro::Task<QStringList> run(QFileDialog *dialog)
{
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    co_return result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

// A blank path counts as no choice; any other is returned untrimmed, since blanks can belong to a
// name.
std::optional<QString> first(const QStringList &paths)
{
    if (paths.isEmpty() || paths.first().trimmed().isEmpty())
        return std::nullopt;
    return paths.first();
}

} // namespace

QCoro::Task<QStringList> DesktopFileDialogs::openFiles(QString title)
{
    auto dialog = makeDialog(title, QFileDialog::ExistingFiles);
    co_return co_await run(dialog.get());
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(QString title)
{
    auto dialog = makeDialog(title, QFileDialog::ExistingFile);
    co_return first(co_await run(dialog.get()));
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openImage(QString title)
{
    auto dialog = makeDialog(title, QFileDialog::ExistingFile);
    // Goes by the extension alone; the file's content is not looked at here.
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    co_return first(co_await run(dialog.get()));
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::chooseFolder(QString title)
{
    auto dialog = makeDialog(title, QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    co_return first(co_await run(dialog.get()));
}
