#include "pqsetup.h"

#include "secrets.h"

PqSetup::PqSetup(QObject *parent)
    : QObject(parent)
{
}

PqSetup::~PqSetup()
{
    wipeRecoveryCode();
}

void PqSetup::setSession(const QString &address, bool locked)
{
    if (address == sessionAddress && locked == sessionLocked)
        return;
    if (address != sessionAddress) {
        sessionAddress = address;
        sessionLocked = locked;
        resetWizard();
    } else {
        sessionLocked = locked;
        if (locked)
            wipeRecoveryCode();
    }
    Q_EMIT changed();
}

void PqSetup::resetWizard()
{
    wipeRecoveryCode();
}

void PqSetup::wipeRecoveryCode()
{
    zarn_secrets::wipe(recoveryCode);
}
