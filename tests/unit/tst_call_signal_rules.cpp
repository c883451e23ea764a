/*
 * Checks the rules applied to call signals: which payloads are accepted and how they are reduced,
 * how repeated ids are refused, whom a signal is meant for, and which side offers. Most of the
 * work is in one table that passes a signal type and a JSON payload to normalize and compares the
 * result as compact text. Size limits that need generated input have their own tests. The rules
 * are called directly, with no server or transport.
 */
#include "features/calls/rtc_signal_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Bad JSON gives an empty object, so a row expecting "none" needs well-formed text, or it may pass
// for the wrong reason.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Qt writes object members sorted by key, so expected texts must list them in that order: sdp
// before type, and sdpMLineIndex before sdpMid because a capital L sorts before a small i. The
// word "none" marks a rejected payload and cannot be confused with an accepted empty object, which
// prints as {}.
QByteArray compact(const std::optional<QJsonObject> &object)
{
    return object ? QJsonDocument(*object).toJson(QJsonDocument::Compact) : QByteArray("none");
}

// Builds the object directly, so large SDP texts need no JSON escaping.
QJsonObject offerWithSdp(const QString &sdp)
{
    return { { QStringLiteral("type"), QStringLiteral("offer") }, { QStringLiteral("sdp"), sdp } };
}

} // namespace

// The table-driven slots pair with a _data slot of the same name; the size, dedupe and builder
// tests build their input inline.
class TestCallSignalRules : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void sdpSizeLimits_data();
    void sdpSizeLimits();
    void wholePayloadLimit();
    void dedupeForgetsTheOldestBeyondCapacity();
    void routing_data();
    void routing();
    void payloadBuildersOrderMembers();
    void roles_data();
    void roles();
};

void TestCallSignalRules::normalize_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");

    // Both type names are compared trimmed or lower-cased as needed and come out as "offer". The
    // SDP keeps its surrounding spaces, and the unknown member x is dropped.
    QTest::newRow("mixed-case type, capital payload type, sdp kept as is")
        << " Offer " << QByteArray(R"({"type":"OFFER","sdp":" v=0 ","x":1})")
        << QByteArray(R"({"sdp":" v=0 ","type":"offer"})");
    QTest::newRow("missing type taken from the signal type")
        << "answer" << QByteArray(R"({"sdp":"v=0"})")
        << QByteArray(R"({"sdp":"v=0","type":"answer"})");
    // The payload's own type may be missing, but if present it must agree with the signal type.
    QTest::newRow("offer carrying an answer")
        << "offer" << QByteArray(R"({"type":"answer","sdp":"v=0"})") << QByteArray("none");
    QTest::newRow("type that is not a text")
        << "offer" << QByteArray(R"({"type":1,"sdp":"v=0"})") << QByteArray("none");
    // Spaces are preserved in a usable SDP, yet an SDP made of nothing else counts as empty.
    QTest::newRow("blank sdp") << "offer" << QByteArray(R"({"sdp":"   "})") << QByteArray("none");
    QTest::newRow("sdp not a text") << "offer" << QByteArray(R"({"sdp":5})") << QByteArray("none");

    // A candidate needs a mid or an index. The one not given is filled in as null, so accepted
    // candidates all have the same three members.
    QTest::newRow("candidate with mid only")
        << "candidate" << QByteArray(R"({"candidate":"c","sdpMid":"0","extra":true})")
        << QByteArray(R"({"candidate":"c","sdpMLineIndex":null,"sdpMid":"0"})");
    QTest::newRow("candidate with index only")
        << "candidate" << QByteArray(R"({"candidate":"c","sdpMLineIndex":0})")
        << QByteArray(R"({"candidate":"c","sdpMLineIndex":0,"sdpMid":null})");
    // An empty mid still counts as given; the test is for presence, not for content.
    QTest::newRow("candidate with empty mid")
        << "candidate" << QByteArray(R"({"candidate":"c","sdpMid":""})")
        << QByteArray(R"({"candidate":"c","sdpMLineIndex":null,"sdpMid":""})");
    QTest::newRow("candidate without mid and index")
        << "candidate" << QByteArray(R"({"candidate":"c"})") << QByteArray("none");
    QTest::newRow("blank candidate")
        << "candidate" << QByteArray(R"({"candidate":" ","sdpMid":"0"})") << QByteArray("none");
    // 256 is the highest index accepted; 257 is refused in the loop below.
    QTest::newRow("index 256") << "candidate"
                               << QByteArray(R"({"candidate":"c","sdpMLineIndex":256})")
                               << QByteArray(
                                      R"({"candidate":"c","sdpMLineIndex":256,"sdpMid":null})");
    // JSON has one number type, so 3.0 is the whole number 3 and is written back without the
    // fraction.
    QTest::newRow("index 3.0") << "candidate"
                               << QByteArray(R"({"candidate":"c","sdpMLineIndex":3.0})")
                               << QByteArray(
                                      R"({"candidate":"c","sdpMLineIndex":3,"sdpMid":null})");
    // Each payload also has a valid mid, which shows that a bad index rejects the candidate and is
    // not just ignored in favour of the mid. The last two values are a boolean and a quoted
    // number.
    for (const char *index : { "-1", "257", "1.5", "true", "\"1\"" }) {
        QTest::addRow("index %s", index)
            << "candidate"
            << QByteArray(R"({"candidate":"c","sdpMid":"0","sdpMLineIndex":)") + index + "}"
            << QByteArray("none");
    }
    QTest::newRow("mid of 65 units")
        << "candidate" << QByteArray(R"({"candidate":"c","sdpMid":")") + QByteArray(65, 'm') + "\"}"
        << QByteArray("none");
    QTest::newRow("candidate of 8193 bytes")
        << "candidate"
        << QByteArray(R"({"sdpMid":"0","candidate":")") + QByteArray(8193, 'c') + "\"}"
        << QByteArray("none");

    QTest::newRow("media-state with one flag")
        << "media-state" << QByteArray(R"({"video_enabled":false})")
        << QByteArray(R"({"video_enabled":false})");
    // Here an unknown member rejects the whole payload, whereas offers, candidates and
    // screen-share drop such members and keep the rest.
    QTest::newRow("media-state with another member")
        << "media-state" << QByteArray(R"({"audio_muted":true,"volume":1})") << QByteArray("none");
    QTest::newRow("media-state with a text flag")
        << "media-state" << QByteArray(R"({"audio_muted":"true"})") << QByteArray("none");
    // At least one flag is required, since an empty state would change nothing.
    QTest::newRow("empty media-state") << "media-state" << QByteArray("{}") << QByteArray("none");

    QTest::newRow("screen-share") << "screen-share" << QByteArray(R"({"enabled":true,"x":1})")
                                  << QByteArray(R"({"enabled":true})");
    QTest::newRow("screen-share without flag")
        << "screen-share" << QByteArray(R"({"x":1})") << QByteArray("none");

    // Unlike media-state, this type is valid with no members at all.
    QTest::newRow("empty bye") << "bye" << QByteArray("{}") << QByteArray("{}");
    // Members are passed through under their own names, provided each value is a number, text,
    // null or boolean. The next two rows show that a nested list or object rejects the payload.
    QTest::newRow("ping keeps plain members")
        << "ping" << QByteArray(R"({"a":1,"b":"t","c":null,"d":false})")
        << QByteArray(R"({"a":1,"b":"t","c":null,"d":false})");
    QTest::newRow("bye with a list") << "bye" << QByteArray(R"({"a":[]})") << QByteArray("none");
    QTest::newRow("renegotiate with an object")
        << "renegotiate" << QByteArray(R"({"a":{}})") << QByteArray("none");
    // The limit applies to texts and to member names alike: 257 characters is too long in either
    // place, while wholePayloadLimit shows that texts of 200 pass.
    QTest::newRow("ping with a long text")
        << "ping" << QByteArray(R"({"a":")") + QByteArray(257, 'x') + "\"}" << QByteArray("none");
    QTest::newRow("ping with a long name")
        << "ping" << QByteArray("{\"") + QByteArray(257, 'x') + "\":1}" << QByteArray("none");

    // A valid SDP does not help when the type is not recognised. "signal" is also the default type
    // a decoded VeluntCallSignal gets, so a record without a type is refused here.
    QTest::newRow("unknown type") << "signal" << QByteArray(R"({"sdp":"v=0"})")
                                  << QByteArray("none");
    QTest::newRow("empty type") << "" << QByteArray("{}") << QByteArray("none");
}

void TestCallSignalRules::normalize()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);
    QCOMPARE(compact(VeluntRtcSignalGuard::normalize(parse(payload), type)), expected);
}

// The limit is 57344 bytes of UTF-8, not characters. U+20AC takes three bytes, so 19000 of them
// make 57000 and pass, while 19200 make 57600 and fail, although both are far below 57344 in
// length.
void TestCallSignalRules::sdpSizeLimits_data()
{
    QTest::addColumn<QString>("sdp");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("57344 ASCII bytes") << QString(57344, QLatin1Char('a')) << true;
    QTest::newRow("57345 ASCII bytes") << QString(57345, QLatin1Char('a')) << false;
    QTest::newRow("19000 three-byte characters") << QString(19000, QChar(0x20AC)) << true;
    QTest::newRow("19200 three-byte characters") << QString(19200, QChar(0x20AC)) << false;
}

void TestCallSignalRules::sdpSizeLimits()
{
    QFETCH(QString, sdp);
    QFETCH(bool, accepted);
    const auto result = VeluntRtcSignalGuard::normalize(offerWithSdp(sdp), QStringLiteral("offer"));
    QCOMPARE(result.has_value(), accepted);
    // An accepted SDP must come back whole; long text is refused, never shortened.
    if (accepted)
        QCOMPARE(result->value(QStringLiteral("sdp")).toString(), sdp);
}

void TestCallSignalRules::wholePayloadLimit()
{
    // Plain members alone stay small; many of them exceed the whole-payload limit.
    QJsonObject ping;
    // Names differ by number, so the object grows by one member each round. At 400 members of
    // roughly 215 bytes each, the compact text is about 85900 bytes.
    for (int i = 0; ping.size() < 400; ++i)
        ping.insert(QStringLiteral("member%1").arg(i), QString(200, QLatin1Char('x')));
    QVERIFY(QJsonDocument(ping).toJson(QJsonDocument::Compact).size() > 65536);
    QVERIFY(!VeluntRtcSignalGuard::normalize(ping, QStringLiteral("ping")));
    // Removes one member at a time until the text fits, which leaves it within about 215 bytes of
    // the limit. Some 300 members then still pass, so it is the total size that caused the
    // refusal, not the number of members.
    while (QJsonDocument(ping).toJson(QJsonDocument::Compact).size() > 65536)
        ping.remove(ping.begin().key());
    QVERIFY(VeluntRtcSignalGuard::normalize(ping, QStringLiteral("ping")));
}

// The memory holds 300 ids. Adding 301 different ones pushes out just the first, so "1" is new
// again while "2" is still known.
void TestCallSignalRules::dedupeForgetsTheOldestBeyondCapacity()
{
    VeluntRtcSignalDedupe dedupe;
    for (int id = 1; id <= 301; ++id)
        QVERIFY(dedupe.accepts(QString::number(id)));
    QVERIFY(!dedupe.accepts(QStringLiteral("301")));
    // This must come before "1" is offered again, because accepting that adds another id and can
    // push out the oldest one left.
    QVERIFY(!dedupe.accepts(QStringLiteral("2")));
    QVERIFY(dedupe.accepts(QStringLiteral("1")));
    // An empty id is accepted twice in a row: signals without an id cannot be told apart, so they
    // are not treated as repeats.
    QVERIFY(dedupe.accepts(QString()));
    QVERIFY(dedupe.accepts(QString()));
    dedupe.clear();
    // The same id was refused above, so accepting it now proves that clear emptied the memory.
    QVERIFY(dedupe.accepts(QStringLiteral("301")));
}

// The local user is u1 in every row. An absent target and an empty one both mean that the signal
// is for everyone, so only a different, non-empty id is turned away.
void TestCallSignalRules::routing_data()
{
    QTest::addColumn<std::optional<QString>>("target");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no target") << std::optional<QString>() << true;
    QTest::newRow("empty target") << std::optional<QString>(QString()) << true;
    QTest::newRow("me") << std::optional<QString>(QStringLiteral("u1")) << true;
    QTest::newRow("someone else") << std::optional<QString>(QStringLiteral("u2")) << false;
}

void TestCallSignalRules::routing()
{
    QFETCH(std::optional<QString>, target);
    QFETCH(bool, accepted);
    QCOMPARE(VeluntRtcSignalRouting::acceptsTarget(QStringLiteral("u1"), target), accepted);
}

// The builders give the same shape that normalize produces, including an explicit null for the mid
// that is not given.
void TestCallSignalRules::payloadBuildersOrderMembers()
{
    QCOMPARE(
        compact(VeluntRtcSignalPayload::session(QStringLiteral("v=0"), QStringLiteral("offer"))),
        QByteArray(R"({"sdp":"v=0","type":"offer"})"));
    QCOMPARE(compact(VeluntRtcSignalPayload::candidate(QStringLiteral("c"), 1, QJsonValue::Null)),
        QByteArray(R"({"candidate":"c","sdpMLineIndex":1,"sdpMid":null})"));
}

// For two different non-empty ids, the side whose id sorts first offers and the other is polite,
// so both sides reach matching roles without exchanging a message. Equal ids give neither role.
void TestCallSignalRules::roles_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<bool>("polite");
    QTest::newRow("a-b") << "a"
                         << "b" << true << false;
    QTest::newRow("b-a") << "b"
                         << "a" << false << true;
    QTest::newRow("a-a") << "a"
                         << "a" << false << false;
    // By plain ordering an empty local id would sort first and offer. Expecting the opposite shows
    // that an empty id on either side is handled separately: no offer, and polite.
    QTest::newRow("empty-a") << ""
                             << "a" << false << true;
    QTest::newRow("a-empty") << "a"
                             << "" << false << true;
    // A prefix sorts before the longer text, so "ab" offers to "abc".
    QTest::newRow("prefix sorts first") << "ab"
                                        << "abc" << true << false;
    // "Z" is code unit 90 and "a" is 97, so "Z" sorts first. A locale-aware comparison could order
    // them differently on two machines, and both sides might then offer.
    QTest::newRow("code units, upper before lower") << "Z"
                                                    << "a" << true << false;
}

void TestCallSignalRules::roles()
{
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(bool, offers);
    QFETCH(bool, polite);
    // Both functions take the local id first; swapping the arguments would exchange the roles.
    QCOMPARE(VeluntRtcNegotiationRole::shouldCreateOffer(local, remote), offers);
    QCOMPARE(VeluntRtcNegotiationRole::isPolite(local, remote), polite);
}

// No GUI is needed for these rules. The moc include after this line supplies the meta-object code
// for the test class declared above.
QTEST_GUILESS_MAIN(TestCallSignalRules)
#include "tst_call_signal_rules.moc"
