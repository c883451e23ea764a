#pragma once

#include "core/operation.h"
#include "core/primary_content.h"
#include "core/record_list_model.h"
#include "core/session.h"
#include "core/store.h"
#include "features/files/cloud_file_api.h"
#include "features/files/file_records.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

using FileListModel = RecordListModel<DemoFile>;

// The user's cloud files and the progress of a transfer. One operation runs at
// a time (cloudBusy); each reports through cloudNotice and never lets an
// error escape.
class FilesStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(RecordListModelBase *files READ filesModel CONSTANT)
    Q_PROPERTY(bool cloudBusy READ cloudBusy NOTIFY viewChanged)
    Q_PROPERTY(double cloudProgress READ cloudProgress NOTIFY viewChanged)
    Q_PROPERTY(QString cloudNotice READ cloudNotice NOTIFY viewChanged)
    Q_PROPERTY(QString cloudActiveFileId READ cloudActiveFileId NOTIFY viewChanged)
    // formatBytes of the sum of every file's size.
    Q_PROPERTY(QString totalSizeLabel READ totalSizeLabel NOTIFY viewChanged)

public:
    using Refresh = std::function<QCoro::Task<>()>;

    explicit FilesStore(VeluntSession &session, QObject *parent = nullptr);
    // What brings every content list up to date after an upload (silently).
    void setContentRefresh(Refresh refresh) { m_contentRefresh = std::move(refresh); }

    const FileListModel &files() const { return m_files; }
    bool cloudBusy() const { return m_cloudBusy; }
    double cloudProgress() const { return m_cloudProgress; }
    QString cloudNotice() const { return m_cloudNotice; }
    QString cloudActiveFileId() const { return m_cloudActiveFileId; }
    qint64 totalBytes() const;
    QString totalSizeLabel() const { return formatBytes(totalBytes()); }

    QCoro::Task<ShowContent> fetchPrimaryContent() override;
    // The sample files again.
    void resetToSignedOut() override;
    // The files as the service lists them; rows that stay keep their place.
    void showFiles(QList<DemoFile> files);
    // A file the service just added for the user (a copy from elsewhere), at the top.
    void showNewFile(DemoFile file);

    // Asks for files with the native dialog and uploads them one by one.
    QCoro::Task<> uploadCloudFiles();
    // Uploads files the user chose some other way (dropped on the window).
    QCoro::Task<> uploadLocalFiles(QStringList paths);
    // Asks for a folder and saves the file there.
    QCoro::Task<> downloadCloudFile(DemoFile file);
    QCoro::Task<> deleteCloudFile(DemoFile file);

    Q_INVOKABLE void startUpload() { uploadCloudFiles(); }
    Q_INVOKABLE void startDroppedUpload(const QList<QUrl> &urls);
    Q_INVOKABLE void startDownload(const QString &fileId);
    Q_INVOKABLE void startDelete(const QString &fileId);
    // Whether any of the dragged URLs is a local file an upload would take.
    Q_INVOKABLE static bool hasLocalFiles(const QList<QUrl> &urls);

private:
    RecordListModelBase *filesModel() { return &m_files; }
    bool canStart() const { return m_session.signedIn() && !m_cloudBusy; }
    std::optional<DemoFile> fileById(const QString &fileId) const;
    OperationStatus cloudStatus() { return { &m_cloudBusy, &m_cloudNotice, &m_cloudProgress }; }
    // An operation behind cloudBusy, its file shown as the active one while it runs.
    Operation cloudOperation(
        const QString &activeFileId, const QString &startNotice, const QString &failurePrefix);
    void setProgress(double fraction);

    VeluntSession &m_session;
    CloudFileApi m_api;
    Refresh m_contentRefresh;
    FileListModel m_files { this };
    bool m_cloudBusy = false;
    double m_cloudProgress = 0.0;
    QString m_cloudNotice;
    QString m_cloudActiveFileId;
};
