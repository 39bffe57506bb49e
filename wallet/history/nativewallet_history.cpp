// The transfer history's side of the wallet core: the copy operations of the
// history page, the receipts store that keeps the recipients of sent
// payments in the wallet file, and the shown amounts that follow the
// interface language.
#include "history/history.h"
#include "nativewallet.h"
#include "tamramount.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>

namespace {

// The wallet RPC program's code for an attribute the wallet does not have.
constexpr int attributeMissing = -45;

} // namespace

void NativeWallet::copyHistoryAddress(const QString &address)
{
    if (!isOpen() || !zarn_history::historyAddress(address))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(address, QClipboard::Clipboard);
}

void NativeWallet::copyTransactionId(const QString &id)
{
    if (!isOpen() || !zarn_history::historyId(id))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(id, QClipboard::Clipboard);
}

bool NativeWallet::eventFilter(QObject *watched, QEvent *event)
{
    // The application hears of a new language when a translator comes or
    // goes, before the interface sets the default locale that decides the
    // decimal separator: the amounts are written again once that is done.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        QMetaObject::invokeMethod(this, &NativeWallet::relabelAmounts, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void NativeWallet::relabelAmounts()
{
    const auto relabel = [](QVariantMap &map, const QString &key) {
        if (map.contains(key))
            map.insert(key, zarn_amount::shownAmount(map.value(key).toString()));
    };
    rebuildHistory();
    for (QVariant &stake : stakes) {
        QVariantMap map = stake.toMap();
        relabel(map, QStringLiteral("amount"));
        stake = map;
    }
    relabel(parishStatus, QStringLiteral("room"));
    balance = zarn_amount::shownAmount(balance);
    unlocked = zarn_amount::shownAmount(unlocked);
    manaAvailable = zarn_amount::shownAmount(manaAvailable);
    manaConfirmed = zarn_amount::shownAmount(manaConfirmed);
    // The review is read anew from the payment record, which keeps its form.
    Q_EMIT changed();
}

void NativeWallet::filterHistory(int filter, const QString &search)
{
    if (filter == historyFilter && search == historySearch)
        return;
    historyFilter = filter;
    historySearch = search;
    historyShown.show(zarn_history::filterRows(history, historyIndex, historyFilter, historySearch), int(history.size()));
}

void NativeWallet::buildHistory(std::function<QVariantList(zarn_history::HistoryCache &)> rows,
                                std::function<void()> then)
{
    // Ten thousand rows take the window's thread some 50 ms to build and
    // as much again to name and free: the builder does it and hands over
    // the finished list. A lock in between drops it.
    const qint64 token = sessionToken;
    zarn_history::HistoryCache *cache = &historyCache;
    // The payment the relay journal holds is shown as waiting, not failed.
    const QString committedId = committed ? pendingPayment.value(QLatin1String("id")).toString() : QString();
    historyBuilder.start([this, token, cache, rows = std::move(rows), then = std::move(then), contacts = contacts,
                             base = historyBase, named = historyContacts, committedId,
                             shownCommitted = historyCommitted]() {
        QVariantList built = rows(*cache);
        // The same rows from the cache, the same contacts and the same
        // committed payment: nothing to publish, and nothing for the pages to
        // read again.
        const bool unchanged = built.size() == base.size() && built.constData() == base.constData()
            && contacts == named && committedId == shownCommitted;
        QVariantList shown = unchanged
            ? QVariantList()
            : zarn_history::withCommittedPayment(zarn_history::withContacts(built, contacts), committedId);
        zarn_history::SearchIndex index = unchanged ? zarn_history::SearchIndex() : zarn_history::searchIndex(shown);
        QMetaObject::invokeMethod(
            this,
            [this, token, then, unchanged, built = std::move(built), shown = std::move(shown), index = std::move(index),
                contacts, committedId]() mutable {
                if (token != sessionToken)
                    return;
                if (!unchanged) {
                    historyBase = std::move(built);
                    historyContacts = std::move(contacts);
                    historyCommitted = committedId;
                    publishHistory(std::move(shown), std::move(index));
                }
                if (then)
                    then();
            },
            Qt::QueuedConnection);
    });
}

void NativeWallet::rebuildHistory()
{
    const QChar decimal = zarn_amount::shownDecimal();
    buildHistory([decimal](zarn_history::HistoryCache &cache) { return cache.relabelled(decimal); });
}

void NativeWallet::setHistoryRows(const QVariantList &rows)
{
    publishHistory(rows, zarn_history::searchIndex(rows));
}

void NativeWallet::publishHistory(QVariantList rows, zarn_history::SearchIndex index)
{
    std::swap(history, rows);
    std::swap(historyIndex, index);
    // The chapter's rows share their maps with the history; the old ones
    // are still held by `rows` and go with them.
    historyShown.show(zarn_history::filterRows(history, historyIndex, historyFilter, historySearch), int(history.size()));
    // The old rows are freed on the builder too; what a reader still holds
    // goes when the reader lets it go.
    historyBuilder.start([rows = std::move(rows), index = std::move(index)]() mutable {
        rows = QVariantList();
        index = zarn_history::SearchIndex();
    });
    Q_EMIT historyChanged();
}

void NativeWallet::readHistoryReceipts(std::function<void()> then, std::function<void()> fallback)
{
    // No on-failure continuation: a transport failure reaches on-error with 0.
    call(
        QStringLiteral("get_attribute"),
        { { QStringLiteral("key"), zarn_history::receiptAttribute } },
        [this, then, fallback](const QJsonObject &result) {
            const std::optional<QJsonObject> stored
                = zarn_history::parseReceipts(result.value(QLatin1String("value")).toString());
            if (!stored) {
                fallback();
                return;
            }
            receipts = *stored;
            then();
        },
        {},
        [this, then, fallback](int code) {
            if (code != attributeMissing) {
                fallback();
                return;
            }
            receipts = QJsonObject();
            then();
        });
}

void NativeWallet::mergeHistoryReceipts(const QJsonObject &transfers, std::function<void()> done)
{
    readHistoryReceipts(
        [this, transfers, done]() {
            const QJsonObject updated = zarn_history::mergeReceipts(receipts, transfers);
            if (updated == receipts) {
                done();
                return;
            }
            // A store that cannot be written is tried again on the next pass.
            writeReceipts(updated, done, done);
        },
        done);
}

void NativeWallet::writeReceipts(const QJsonObject &updated, std::function<void()> stored,
                                 std::function<void()> refused)
{
    const QByteArray text = QJsonDocument(updated).toJson(QJsonDocument::Compact);
    if (text.size() > zarn_history::receiptsLimit) {
        refused();
        return;
    }
    call(
        QStringLiteral("set_attribute"),
        { { QStringLiteral("key"), zarn_history::receiptAttribute },
            { QStringLiteral("value"), QString::fromUtf8(text) } },
        [this, updated, stored](const QJsonObject &) {
            receipts = updated;
            stored();
        },
        refused);
}
