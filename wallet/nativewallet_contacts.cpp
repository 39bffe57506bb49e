// The address book. Its entries live in the wallet file of the wallet RPC
// child; this object keeps only a sorted copy for the pages. Every change is
// followed by a "store" of the wallet file, and until that store has
// succeeded no further change starts: the change is in the child's memory but
// not yet on disk, and the user is asked to retry the store first.
//
// A chain holds `busyFlag` from its first request to the read that ends it,
// the store in between included, so that no payment or sync pass interleaves
// with a change. `call` drops every reply that arrives after a lock.
#include "contacts.h"
#include "history/history.h"
#include "nativewallet.h"

#include <QJsonArray>

#include <utility>

bool NativeWallet::contactsMayStart() const
{
    return isOpen() && !busyFlag && !genesisSigning && !contactsBusy;
}

void NativeWallet::startContacts()
{
    contactsBusy = true;
    busyFlag = true;
}

void NativeWallet::endContacts()
{
    contactsBusy = false;
    busyFlag = false;
    Q_EMIT changed();
    Q_EMIT contactsChanged();
}

void NativeWallet::setContactsStatus(const StatusText &text)
{
    contactsStatus = text;
    Q_EMIT contactsChanged();
}

QString NativeWallet::contactName(const QString &address) const
{
    return zarn_contacts::nameFor(contacts, address);
}

void NativeWallet::loadContacts()
{
    if (!contactsMayStart())
        return;
    startContacts();
    contactsStatus
        = contactsSavePending ? trStatus("Změna v adresáři čeká na uložení. Použij Zopakovat uložení adresáře.") : StatusText();
    Q_EMIT changed();
    Q_EMIT contactsChanged();
    readContacts(contactsStatus);
}

void NativeWallet::readContacts(const StatusText &shown)
{
    // An empty list asks for every entry.
    call(
        QStringLiteral("get_address_book"),
        { { QStringLiteral("entries"), QJsonArray() } },
        [this, shown](const QJsonObject &result) {
            std::optional<QVariantList> rows = zarn_contacts::parseAddressBook(result);
            if (rows) {
                contacts = std::move(*rows);
                contactsStatus = shown;
                // The sent payments name their recipients after the book.
                rebuildHistory();
            } else {
                contactsStatus = trStatus("Adresář se nepodařilo ověřit. Zkus ho znovu načíst.");
            }
            endContacts();
        },
        [this]() {
            contactsStatus = trStatus("Adresář se nepodařilo načíst. Uložené kontakty zůstávají v peněžence.");
            endContacts();
        });
}

void NativeWallet::saveContact(const QString &typedName, const QString &typedAddress, int index)
{
    if (!contactsMayStart())
        return;
    if (contactsSavePending) {
        setContactsStatus(trStatus("Nejprve zopakuj uložení předchozí změny adresáře."));
        return;
    }
    const QString name = typedName.trimmed();
    const QString contactAddress = typedAddress.trimmed();
    if (!zarn_contacts::validName(name) || !zarn_contacts::validAddress(contactAddress)) {
        setContactsStatus(trStatus("Zadej jméno do 80 znaků a celou adresu ZARN."));
        return;
    }
    switch (zarn_contacts::checkSave(contacts, contactAddress, index)) {
    case zarn_contacts::SaveCheck::DuplicateAddress:
        setContactsStatus(trStatus("Tato adresa už je v adresáři. Uprav existující kontakt."));
        return;
    case zarn_contacts::SaveCheck::Changed:
        setContactsStatus(trStatus("Kontakt se změnil. Znovu načti adresář."));
        return;
    case zarn_contacts::SaveCheck::Allowed:
        break;
    }

    startContacts();
    contactsStatus = trStatus("Ověřuji adresu příjemce…");
    Q_EMIT changed();
    Q_EMIT contactsChanged();

    const auto notSaved = [this]() {
        contactsStatus = trStatus("Kontakt se nepodařilo uložit. Zkontroluj adresu a zkus to znovu.");
        endContacts();
    };
    call(
        QStringLiteral("validate_address"),
        {
            { QStringLiteral("address"), contactAddress },
            { QStringLiteral("any_net_type"), false },
            { QStringLiteral("allow_openalias"), false },
        },
        [this, name, contactAddress, index, notSaved](const QJsonObject &validation) {
            if (!zarn_contacts::mainnetAddress(validation)) {
                notSaved();
                return;
            }
            QJsonObject params {
                { QStringLiteral("address"), contactAddress },
                { QStringLiteral("description"), name },
            };
            if (index != -1) {
                params.insert(QStringLiteral("index"), index);
                params.insert(QStringLiteral("set_address"), true);
                params.insert(QStringLiteral("set_description"), true);
            }
            call(
                index == -1 ? QStringLiteral("add_address_book") : QStringLiteral("edit_address_book"),
                params,
                [this](const QJsonObject &) { storeContacts(trStatus("Kontakt je uložený.")); },
                notSaved);
        },
        notSaved);
}

void NativeWallet::saveContact(const QString &name, const QString &address)
{
    saveContact(name, address, -1);
}

void NativeWallet::deleteContact(int index, const QString &expectedAddress)
{
    if (!contactsMayStart() || index < 0)
        return;
    if (contactsSavePending) {
        setContactsStatus(trStatus("Nejprve zopakuj uložení předchozí změny adresáře."));
        return;
    }
    // The page passes the address it showed; an index that now names another
    // entry must not delete that one.
    if (!zarn_contacts::canDelete(contacts, index, expectedAddress)) {
        setContactsStatus(trStatus("Kontakt se změnil. Znovu načti adresář."));
        return;
    }

    startContacts();
    Q_EMIT changed();
    Q_EMIT contactsChanged();
    call(
        QStringLiteral("delete_address_book"),
        { { QStringLiteral("index"), index } },
        [this](const QJsonObject &) { storeContacts(trStatus("Kontakt je odstraněný.")); },
        [this]() {
            contactsStatus = trStatus("Kontakt se nepodařilo odstranit.");
            endContacts();
        });
}

void NativeWallet::retryContactsStore()
{
    if (!contactsMayStart() || !contactsSavePending)
        return;
    startContacts();
    contactsStatus = trStatus("Ukládám změnu adresáře…");
    Q_EMIT changed();
    Q_EMIT contactsChanged();
    storeContacts(contactsStoreMessage);
}

void NativeWallet::storeContacts(const StatusText &message)
{
    // Set before the request: until the store is confirmed the change is
    // only in the child's memory.
    contactsSavePending = true;
    contactsStoreMessage = message;
    Q_EMIT contactsChanged();
    call(
        QStringLiteral("store"),
        {},
        [this](const QJsonObject &) {
            contactsSavePending = false;
            const StatusText stored = std::exchange(contactsStoreMessage, StatusText());
            const qint64 token = sessionToken;
            Q_EMIT contactSaved();
            // A receiver may have locked the wallet.
            if (token != sessionToken)
                return;
            readContacts(stored);
        },
        [this]() {
            readContacts(
                trStatus("Změna ještě není potvrzená na disku. Nezavírej peněženku a použij Zopakovat uložení adresáře."));
        });
}
