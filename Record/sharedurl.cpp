#include "sharedurl.h"

#include "sqlconnection.h"

#include <QUrl>

QString SharedHistoryUrl(const QString &configured)
{
    const QString fromEnvironment = qEnvironmentVariable("ZELT_HISTORY_URL").trimmed();
    return fromEnvironment.isEmpty() ? configured.trimmed() : fromEnvironment;
}

bool ParseSharedUrl(const QString &text, SharedUrl *url, QString *error)
{
    const auto refuse = [&](const QString &why) {
        SetError(error, QStringLiteral("not a shared history address (%1): expected "
                                       "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE")
                            .arg(why));
        return false;
    };
    const QUrl parsed(text, QUrl::StrictMode);
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("empty"));
    if (!parsed.isValid())
        return refuse(parsed.errorString());
    if (parsed.scheme() != QLatin1String("postgresql"))
        return refuse(QStringLiteral("the scheme is not postgresql"));
    if (parsed.userName().isEmpty())
        return refuse(QStringLiteral("no user"));
    if (parsed.host().isEmpty())
        return refuse(QStringLiteral("no host"));
    const QString database = parsed.path(QUrl::FullyDecoded).mid(1);
    if (!parsed.path().startsWith(QLatin1Char('/')) || database.isEmpty() ||
        database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("no database name"));
    if (parsed.hasQuery() || parsed.hasFragment())
        return refuse(QStringLiteral("options after the database name"));
    const int port = parsed.port(5432);
    if (port < 1)
        return refuse(QStringLiteral("bad port"));
    url->user = parsed.userName(QUrl::FullyDecoded);
    url->password = parsed.password(QUrl::FullyDecoded);
    url->host = parsed.host();
    url->port = port;
    url->database = database;
    return true;
}
