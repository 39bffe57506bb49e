#pragma once

#include "common/statustext.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

class NativeWallet;

// Several wallets ("books") around the one open NativeWallet: the books
// index "books.json" in the wallet data folder, switching the wallet core to
// another book, and adding a book through a temporary second wallet core.
class WalletBooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QString activeId READ activeId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    WalletBooks(const QString &dataDir, NativeWallet &wallet, QObject *parent = nullptr);
    ~WalletBooks() override;

    // The books of the index, each a map with "id", "address" and, on added
    // books, "personal"; empty while there is no trusted index.
    QVariantList entries() const { return books.toVariantList(); }
    QString activeId() const { return active; }
    // True while an add job runs.
    bool busy() const { return job != nullptr; }
    QString status() const { return statusText.toString(); }
    const StatusText &statusLine() const { return statusText; }

    // Creates ("random", "seed", "personal") or restores ("backup") a book;
    // the outcome arrives later through `status`, `switching` and `added`.
    Q_INVOKABLE void add(const QString &mode, const QString &password, const QString &words, const QUrl &backup);
    // Points the wallet core at another book, to be unlocked there.
    Q_INVOKABLE void select(const QString &id);

    // The folder of a book: the data folder for "original", else below
    // "books/".
    QString folder(const QString &id) const;

    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

Q_SIGNALS:
    void changed();
    void switching();
    void added();

private:
    struct Job;

    bool saveIndex(const QJsonArray &list, const QString &id);
    void statusOnly(const StatusText &text);

    // The steps of an add job, each run from the previous call's result.
    void run();
    void readAddress();
    void personalise();
    void verifyKey();
    void commit();
    void reject(const StatusText &text);
    void rpc(const QString &method, const QJsonObject &params, std::function<void(QJsonObject)> then);
    // Disconnects the job's temporary wallet and destroys the job.
    void dropJob();

    QDir dataDir;
    NativeWallet &wallet;
    // The active book's id, the last status text and the books
    // array of the index as last loaded or saved.
    QString active = QStringLiteral("original");
    StatusText statusText;
    QJsonArray books;
    // The index bytes as read at start-up or last written here; empty when
    // there was no index file.
    QByteArray loadedIndex;
    // False once an existing index failed its check; nothing rewrites it then.
    bool indexTrusted = true;
    std::unique_ptr<Job> job;
};
