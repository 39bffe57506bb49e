/*
 * Checks the zarn_rpc helpers on plain values, with no child process and no connection: how the
 * bytes of a login file split into user and password, how a reply body is judged, how long a
 * method may take, and which arguments and login file name go with a port. For the first three, a
 * _data slot fills a table with inputs and expected results, and the slot of the same name runs
 * once for each row. The tests share no state, so their order does not matter.
 */
#include "rpc/walletrpc.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TstWalletRpc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void login_data();
    void login();
    void reply_data();
    void reply();
    void timeout_data();
    void timeout();
    void arguments();
};

void TstWalletRpc::login_data()
{
    QTest::addColumn<QByteArray>("file");
    // Works as the mark of a refusal because a file with an empty user is itself refused.
    QTest::addColumn<QString>("user"); // empty: refused
    QTest::addColumn<QString>("password");

    QTest::newRow("12-byte password") << "wallet:abcdefghijkl"_ba << u"wallet"_s << u"abcdefghijkl"_s;
    QTest::newRow("11-byte password") << "wallet:abcdefghijk"_ba << QString() << QString();
    // Without trimming, the line break would become part of the password and the leading space
    // part of the user.
    QTest::newRow("line break and spaces around") << " wallet:abcdefghijkl\n"_ba << u"wallet"_s << u"abcdefghijkl"_s;
    // Bytes, not characters: six two-byte letters make 12 bytes.
    QTest::newRow("multi-byte password") << "w:éééééé"_ba << u"w"_s << u"éééééé"_s;
    QTest::newRow("three parts") << "wallet:abcdefghijkl:more"_ba << QString() << QString();
    QTest::newRow("no colon") << "walletabcdefghijkl"_ba << QString() << QString();
    // The password has 16 bytes, so only the empty user can cause the refusal.
    QTest::newRow("empty user") << ":abcdefghijklmnop"_ba << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << QString() << QString();
}

void TstWalletRpc::login()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, user);
    QFETCH(QString, password);

    const std::optional<zarn_rpc::Login> login = zarn_rpc::takeLogin(file);
    // Presence is compared first; the guard below then keeps refused rows from reading an empty
    // optional.
    QCOMPARE(login.has_value(), !user.isEmpty());
    if (login) {
        QCOMPARE(login->user, user);
        QCOMPARE(login->password, password);
    }
}

void TstWalletRpc::reply_data()
{
    QTest::addColumn<bool>("transportOk");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("code");
    // accepted and refused can both be false, when the body has neither a usable result nor an
    // error object.
    QTest::addColumn<bool>("refused"); // the child's own "error" object came back

    QTest::newRow("result object") << true << R"({"id":"book","jsonrpc":"2.0","result":{"a":1}})"_ba << true << 0
                                   << false;
    QTest::newRow("empty result object") << true << R"({"result":{}})"_ba << true << 0 << false;
    QTest::newRow("error") << true << R"({"error":{"code":-13,"message":"no"}})"_ba << false << -13 << true;
    QTest::newRow("result and error") << true << R"({"result":{},"error":{"code":-2}})"_ba << false << -2 << true;
    // A null error still spoils the result, but it is no object, so refused stays false and the
    // code 0.
    QTest::newRow("result and null error") << true << R"({"result":{},"error":null})"_ba << false << 0 << false;
    QTest::newRow("result is a string") << true << R"({"result":"ok"})"_ba << false << 0 << false;
    QTest::newRow("result is a number") << true << R"({"result":7})"_ba << false << 0 << false;
    QTest::newRow("result is an array") << true << R"({"result":[]})"_ba << false << 0 << false;
    QTest::newRow("no result") << true << R"({"id":"book"})"_ba << false << 0 << false;
    QTest::newRow("not JSON") << true << "<html>"_ba << false << 0 << false;
    QTest::newRow("empty body") << true << QByteArray() << false << 0 << false;
    QTest::newRow("top level array") << true << R"([{"result":{}}])"_ba << false << 0 << false;
    // Code 0 together with refused: the code alone does not tell whether the child sent an error.
    QTest::newRow("error code not a number") << true << R"({"error":{"code":"x"}})"_ba << false << 0 << true;
    QTest::newRow("transport failed, result") << false << R"({"result":{}})"_ba << false << 0 << false;
    QTest::newRow("error is not an object") << true << R"({"error":"busy"})"_ba << false << 0 << false;
    // The body is read even when the transport failed, so the child's own code gets through; a
    // result in the same position is not accepted.
    QTest::newRow("transport failed, error") << false << R"({"error":{"code":-32601}})"_ba << false << -32601 << true;
}

void TstWalletRpc::reply()
{
    QFETCH(bool, transportOk);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(int, code);
    QFETCH(bool, refused);

    const zarn_rpc::Reply reply = zarn_rpc::judgeReply(transportOk, body);
    QCOMPARE(reply.accepted, accepted);
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.refused, refused);
    // The expected result is parsed from the body again, so the table need not carry it.
    if (accepted)
        QCOMPARE(reply.result, QJsonDocument::fromJson(body).object().value(u"result"_s).toObject());
}

void TstWalletRpc::timeout_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("ms");

    // Milliseconds: ten minutes for the two transfers, three for the scans, one for the remaining
    // rows.
    QTest::newRow("transfer") << u"transfer"_s << 600000;
    QTest::newRow("transfer_split") << u"transfer_split"_s << 600000;
    QTest::newRow("refresh") << u"refresh"_s << 180000;
    QTest::newRow("rescan_blockchain") << u"rescan_blockchain"_s << 180000;
    QTest::newRow("scan_tx") << u"scan_tx"_s << 180000;
    QTest::newRow("open_wallet") << u"open_wallet"_s << 60000;
    QTest::newRow("sweep_dust") << u"sweep_dust"_s << 60000;
}

void TstWalletRpc::timeout()
{
    QFETCH(QString, method);
    QFETCH(int, ms);
    QCOMPARE(zarn_rpc::transferTimeout(method), ms);
}

void TstWalletRpc::arguments()
{
    // Lists compare element by element, so the order counts too. The first port, 40123, goes to
    // --rpc-bind-port and the second, 40999, into the daemon address.
    const QStringList expected {
        u"--wallet-dir"_s,
        u"/home/u/book"_s,
        u"--rpc-bind-ip"_s,
        u"127.0.0.1"_s,
        u"--rpc-bind-port"_s,
        u"40123"_s,
        u"--daemon-address"_s,
        u"127.0.0.1:40999"_s,
        u"--rpc-ssl"_s,
        u"disabled"_s,
        u"--daemon-ssl"_s,
        u"disabled"_s,
        u"--allow-mismatched-daemon-version"_s,
        u"--log-file"_s,
        u"/dev/null"_s,
        u"--log-level"_s,
        u"0"_s,
    };
    QCOMPARE(zarn_rpc::childArguments(u"/home/u/book"_s, 40123, 40999), expected);
    QCOMPARE(zarn_rpc::loginFileName(40123), u"monero-wallet-rpc.40123.login"_s);
}

QTEST_APPLESS_MAIN(TstWalletRpc)
#include "tst_walletrpc.moc"
