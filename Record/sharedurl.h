#pragma once

#include <QString>

// Where the shared store is: postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
// (postgres:// is the same).
struct SharedUrl
{
    QString user;
    QString password;
    QString host;
    int port = 5432;
    QString database;

    // postgresql://USER:***@HOST:PORT/DATABASE: the address as messages show it.
    QString shown() const;
};

// $ZELT_HISTORY_URL when set, else the configured value (settings file, --history-url).
QString SharedHistoryUrl(const QString &configured);
// False with *error saying what is wrong for anything but the form above. The
// error never holds the password.
bool ParseSharedUrl(const QString &text, SharedUrl *url, QString *error);
// The text with whatever could be a password replaced by ***, also when it is
// not a valid address: safe to print.
QString MaskedUrl(const QString &text);
