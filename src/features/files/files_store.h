#pragma once

#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/files/cloud_file_api.h"
#include "features/files/file_records.h"

using FileListModel = RecordListModel<DemoFile>;

// The user's cloud files and the progress of a transfer.
class FilesStore : public VeluntStore
{
    Q_OBJECT
    Q_PROPERTY(RecordListModelBase *files READ filesModel CONSTANT)
    Q_PROPERTY(bool cloudBusy READ cloudBusy NOTIFY viewChanged)
    Q_PROPERTY(double cloudProgress READ cloudProgress NOTIFY viewChanged)
    Q_PROPERTY(QString cloudNotice READ cloudNotice NOTIFY viewChanged)
    Q_PROPERTY(QString cloudActiveFileId READ cloudActiveFileId NOTIFY viewChanged)

public:
    explicit FilesStore(VeluntSession &session, QObject *parent = nullptr);

    const FileListModel &files() const { return m_files; }
    bool cloudBusy() const { return m_cloudBusy; }
    double cloudProgress() const { return m_cloudProgress; }
    QString cloudNotice() const { return m_cloudNotice; }
    QString cloudActiveFileId() const { return m_cloudActiveFileId; }

    // The primary refresh fetches every area's list first and shows them only
    // when all arrived.
    QCoro::Task<QList<DemoFile>> fetchFiles();
    void showFiles(QList<DemoFile> files);

private:
    RecordListModelBase *filesModel() { return &m_files; }

    CloudFileApi m_api;
    FileListModel m_files;
    bool m_cloudBusy = false;
    double m_cloudProgress = 0.0;
    QString m_cloudNotice;
    QString m_cloudActiveFileId;
};
