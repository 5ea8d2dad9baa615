#pragma once

#include <QString>

// Where the shared store is: postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
struct SharedUrl
{
    QString user;
    QString password;
    QString host;
    int port = 5432;
    QString database;
};

// $ZELT_HISTORY_URL when set, else the configured value (settings file, --history-url).
QString SharedHistoryUrl(const QString &configured);
// False with *error saying what is wrong for anything but the form above.
bool ParseSharedUrl(const QString &text, SharedUrl *url, QString *error);
