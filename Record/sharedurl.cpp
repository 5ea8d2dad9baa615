#include "sharedurl.h"

#include "sqlconnection.h"

#include <QRegularExpression>
#include <QUrl>

QString SharedUrl::shown() const
{
    const QString who = password.isEmpty() ? user : user + QStringLiteral(":***");
    const QString where = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(who, where).arg(port).arg(database);
}

QString SharedHistoryUrl(const QString &configured)
{
    const QString fromEnvironment = qEnvironmentVariable("ZELT_HISTORY_URL").trimmed();
    return fromEnvironment.isEmpty() ? configured.trimmed() : fromEnvironment;
}

QString MaskedUrl(const QString &text)
{
    // What follows the user name up to the last '@' before the path: a
    // password may itself hold '@', '/' or ':' when it was not encoded.
    static const QRegularExpression password(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*:).*@$"));
    QString masked = text;
    const int at = masked.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return masked;
    const QRegularExpressionMatch match = password.match(masked.left(at + 1));
    if (match.hasMatch())
        return match.captured(1) + QStringLiteral("***") + masked.mid(at);
    // No scheme: "user:password@host/db".
    const int colon = masked.indexOf(QLatin1Char(':'));
    if (!masked.contains(QLatin1String("://")) && colon >= 0 && colon < at)
        return masked.left(colon + 1) + QStringLiteral("***") + masked.mid(at);
    return masked;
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
    // QUrl's own message quotes the address, password and all.
    if (!parsed.isValid())
        return refuse(QStringLiteral("%1 is not a URL").arg(MaskedUrl(text)));
    if (parsed.scheme() != QLatin1String("postgresql") &&
        parsed.scheme() != QLatin1String("postgres"))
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
