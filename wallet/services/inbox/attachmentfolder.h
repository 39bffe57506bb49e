#pragma once

#include <QString>

// The private folder (0700) in which this run of the program keeps the
// clips it plays: decrypted attachments of received payments and the clip
// being composed. Each run has its own folder under one base folder, held by
// a lock on a file beside it for as long as the run lasts; the folder goes
// when the object does. The lock ends with the process however it ends, so
// the next start removes the folders of runs that were killed.
class AttachmentFolder
{
public:
    // base: the folder that holds one folder per run; empty for the
    // default, under the user's runtime directory.
    explicit AttachmentFolder(const QString &base = QString());
    ~AttachmentFolder();
    AttachmentFolder(const AttachmentFolder &) = delete;
    AttachmentFolder &operator=(const AttachmentFolder &) = delete;

    bool isValid() const { return !folder.isEmpty(); }
    QString path() const { return folder; }
    QString filePath(const QString &name) const;

    // The base folder used when none is given: the runtime directory is
    // private to the user and, on most desktops, in memory and emptied at
    // logout.
    static QString defaultBase();

private:
    // Removes the folders of runs whose lock nobody holds any more.
    void removeLeftovers() const;

    QString base;
    QString folder;
    QString lockPath;
    int lockDescriptor = -1;
};
