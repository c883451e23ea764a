#include "features/files/files_store.h"

FilesStore::FilesStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_api(session.api())
{
    m_files.replaceAll(DemoFile::samples());
}

QCoro::Task<QList<DemoFile>> FilesStore::fetchFiles()
{
    co_return itemsFromApi<DemoFile>(co_await m_api.listCloudFiles());
}

void FilesStore::showFiles(QList<DemoFile> files)
{
    m_files.replaceAll(std::move(files));
    notifyListeners();
}
