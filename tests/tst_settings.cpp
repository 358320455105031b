// The settings store: defaults on a first start, character codes, the saved
// window placement against the screen, and the main window reading and
// writing through it.

#include "app/CMainFrame.h"
#include "base/SettingsStore.h"
#include "support/ScriptedUi.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks SettingsStore against a real QSettings store kept in a temporary folder. Most tests put
// raw values under the Settings group, call loadSettings and look at the FrameSettings and
// Placement that come out, or call saveSettings and read the raw values back. initTestCase() must
// redirect the folder before a QSettings exists, and init() empties the store so that each test
// begins as a first start. The last test goes through CMainFrame instead. The fixed screen area
// keeps the placement results independent of the real display.
const QRect Screen(0, 0, 1280, 1024);

// Each call builds a new object, but QSettings objects for the same organisation and application
// share their data within a process, so a value set through one is seen at once by the next.
QSettings store()
{
    return QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
}

// Takes a QVariant so that a test can store text where a number belongs.
void put(const char* key, const QVariant& value)
{
    QSettings s = store();
    s.setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
}

bool has(const char* key)
{
    return store().contains(QStringLiteral("Settings/") + QLatin1String(key));
}

// A missing key and a stored 0 both read as 0, so a check for 0 needs has() beside it.
int raw(const char* key)
{
    return store().value(QStringLiteral("Settings/") + QLatin1String(key)).toInt();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    // A member, so that the folder outlives the single tests; it is deleted with the test object.
    QTemporaryDir config;

private slots:
    void initTestCase();
    void init();

    void firstStartDefaults();
    void unreadableValueGivesDefault();
    void characterCodes_data();
    void characterCodes();
    void storedDelimiters_data();
    void storedDelimiters();
    void subEditOutOfRange_data();
    void subEditOutOfRange();
    void placement_data();
    void placement();
    void savePlacement();
    void maximizedChild_data();
    void maximizedChild();
    void mainFrameUsesTheStore();
};

void TestSettings::initTestCase()
{
    QVERIFY(config.isValid());
    // Before the first QSettings: its folder is fixed at first use.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Where the variable has no effect on the store's place, the run ends here, before init()
    // could clear settings outside the test's folder.
    if (!store().fileName().startsWith(config.path()))
        QFAIL("the settings would not go to the test's own folder");
}

void TestSettings::init()
{
    store().clear();
}

void TestSettings::firstStartDefaults()
{
    // Values the store must overwrite with its defaults.
    FrameSettings s;
    s.delimiters = {'x', 'y', 'z'};
    s.docButBar = 0;
    s.saveWidth = 1;
    s.subEdit = 2;
    const SettingsStore::Placement p = SettingsStore::loadSettings(s, Screen);
    QCOMPARE(s.delimiters.data, ';');
    QCOMPARE(s.delimiters.header, ':');
    QCOMPARE(s.delimiters.quote, '\0');
    QCOMPARE(s.docButBar, 1);
    QCOMPARE(s.saveWidth, 0);
    QCOMPARE(int(s.subEdit), 0);
    // Neither maximized nor a geometry is the third outcome of a load: there is no saved placement
    // to apply.
    QVERIFY(!p.maximized);
    QVERIFY(!p.geometry);

    // For a key that is not stored the caller's second argument comes back.
    QCOMPARE(SettingsStore::readInt(QStringLiteral("MaxMRU"), 4), 4);
    QCOMPARE(SettingsStore::readInt(QStringLiteral("Singleton"), 0), 0);
    // Reading does not write: the store stays empty.
    QVERIFY(store().allKeys().isEmpty());
}

void TestSettings::unreadableValueGivesDefault()
{
    // A plain conversion of this text would give 0; the default 1 shows that a failed conversion
    // is told apart from a stored 0.
    put("DocButBar", QStringLiteral("abc"));
    // Text that does hold a number is still read as one.
    put("SubEdit", QStringLiteral("2"));
    FrameSettings s;
    SettingsStore::loadSettings(s, Screen);
    QCOMPARE(s.docButBar, 1);
    QCOMPARE(int(s.subEdit), 2);
}

// Codes are stored as signed bytes: 0xA3 is 163, and 163 - 256 gives -93. Values up to 0x7F stay
// as they are.
void TestSettings::characterCodes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("stored");
    QTest::newRow("0xA3 is -93") << 0xA3 << -93;
    QTest::newRow("0xFF is -1") << 0xFF << -1;
    QTest::newRow("0x80 is -128") << 0x80 << -128;
    QTest::newRow("semicolon is 59") << 0x3B << 59;
    QTest::newRow("no quote is 0") << 0x00 << 0;
}

void TestSettings::characterCodes()
{
    QFETCH(int, byte);
    QFETCH(int, stored);
    FrameSettings out;
    // The three characters are equal here, which loading would not accept; saving writes them as
    // given.
    out.delimiters = {char(byte), char(byte), char(byte)};
    SettingsStore::saveSettings(out, false, QRect(), std::nullopt);
    QCOMPARE(raw("Delim"), stored);
    QCOMPARE(raw("HDelim"), stored);
    QCOMPARE(raw("Quote"), stored);
}

void TestSettings::storedDelimiters_data()
{
    QTest::addColumn<QVariant>("delim");
    QTest::addColumn<QVariant>("hdelim");
    QTest::addColumn<QVariant>("quote");
    // The length 3 is passed with each text because a NUL quote inside it would otherwise end it
    // early.
    QTest::addColumn<QByteArray>("expected"); // data, header, quote

    // An invalid variant means that the key is not written at all, so its default applies.
    const QVariant none;
    QTest::newRow("as saved") << QVariant(44) << QVariant(124) << QVariant(34) << QByteArray(",|\"", 3);
    QTest::newRow("tab") << QVariant(9) << none << none << QByteArray("\t:\0", 3);
    // Only the low byte counts: 0x7F3B gives 0x3B, a semicolon, and 0x12C gives 0x2C, a comma.
    QTest::newRow("low byte of a wider value") << QVariant(0x7F3B) << QVariant(0x12C) << none
                                               << QByteArray(";,\0", 3);
    // -93 and 163 are the same byte, 0xA3. It lies above ASCII, so both forms fall back to the
    // semicolon.
    QTest::newRow("sign-extended 0xA3") << QVariant(-93) << none << none << QByteArray(";:\0", 3);
    QTest::newRow("unsigned 0xA3") << QVariant(163) << none << none << QByteArray(";:\0", 3);
    // -48 is the byte 0xD0. Only the data delimiter falls back; the valid comma for the header is
    // kept.
    QTest::newRow("first byte of a Cyrillic letter") << QVariant(-48) << QVariant(44) << none
                                                     << QByteArray(";,\0", 3);
    QTest::newRow("line feed") << QVariant(10) << QVariant(124) << none << QByteArray(";|\0", 3);
    QTest::newRow("carriage return quote") << QVariant(44) << none << QVariant(13) << QByteArray(",:\0", 3);
    QTest::newRow("NUL data delimiter") << QVariant(0) << none << QVariant(39) << QByteArray(";:'", 3);
    QTest::newRow("quote above ASCII") << QVariant(44) << none << QVariant(-89) << QByteArray(",:\0", 3);
    // On a collision the whole set returns to its defaults, not just one of the two equal
    // characters.
    QTest::newRow("data equals header") << QVariant(44) << QVariant(44) << none << QByteArray(";:\0", 3);
    QTest::newRow("quote equals data") << QVariant(44) << none << QVariant(44) << QByteArray(";:\0", 3);
    // The header's default would collide with the stored data delimiter.
    QTest::newRow("default into a collision") << QVariant(58) << QVariant(-93) << none << QByteArray(";:\0", 3);
}

void TestSettings::storedDelimiters()
{
    QFETCH(QVariant, delim);
    QFETCH(QVariant, hdelim);
    QFETCH(QVariant, quote);
    QFETCH(QByteArray, expected);
    if (delim.isValid())
        put("Delim", delim);
    if (hdelim.isValid())
        put("HDelim", hdelim);
    if (quote.isValid())
        put("Quote", quote);
    FrameSettings s;
    SettingsStore::loadSettings(s, Screen);
    // The array has no closing NUL, and the quote may itself be NUL, so the length is given when
    // it is compared.
    const char got[] = {s.delimiters.data, s.delimiters.header, s.delimiters.quote};
    QCOMPARE(QByteArray(got, 3), expected);
}

void TestSettings::subEditOutOfRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 0;
    QTest::newRow("-1") << -1 << 0;
    // 258 is 0x102, and cutting it to a byte would give a valid 2. The range has to be checked on
    // the full number.
    QTest::newRow("258 (low byte 2)") << 258 << 0;
}

void TestSettings::subEditOutOfRange()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    put("SubEdit", stored);
    FrameSettings s;
    SettingsStore::loadSettings(s, Screen);
    QCOMPARE(int(s.subEdit), expected);
}

void TestSettings::placement_data()
{
    QTest::addColumn<int>("savePos");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QString>("outcome"); // "used", "default" or "maximized"

    QTest::newRow("fits") << 1 << true << QRect(100, 50, 800, 600) << "used";
    // A position must be more than 10 pixels short of the screen's far edge: 1280 - 10 = 1270 is
    // rejected and 1269 accepted, and for y the limit is 1014. The window may still reach beyond
    // the edge, as 1269 + 800 does.
    QTest::newRow("x 1270 on 1280 rejected") << 1 << true << QRect(1270, 50, 800, 600) << "default";
    QTest::newRow("x 1269 on 1280 used") << 1 << true << QRect(1269, 50, 800, 600) << "used";
    QTest::newRow("y 1014 on 1024 rejected") << 1 << true << QRect(100, 1014, 800, 600) << "default";
    QTest::newRow("negative x rejected") << 1 << true << QRect(-5, 50, 800, 600) << "default";
    // A size equal to the screen's is accepted; one pixel more in either direction is not.
    QTest::newRow("screen width used") << 1 << true << QRect(0, 0, 1280, 1024) << "used";
    QTest::newRow("wider than the screen") << 1 << true << QRect(0, 0, 1281, 600) << "default";
    QTest::newRow("taller than the screen") << 1 << true << QRect(0, 0, 800, 1025) << "default";
    QTest::newRow("zero width") << 1 << true << QRect(10, 10, 0, 600) << "default";
    // Four zeros are what saveSettings writes for a maximised window, so they are no bad size like
    // the zero width above.
    QTest::newRow("all four zero") << 1 << true << QRect(0, 0, 0, 0) << "maximized";
    QTest::newRow("nothing stored") << 1 << false << QRect() << "default";
    QTest::newRow("SavePos off ignores a fit") << 0 << true << QRect(100, 50, 800, 600) << "default";
    QTest::newRow("SavePos off ignores zeros") << 0 << true << QRect(0, 0, 0, 0) << "default";
}

void TestSettings::placement()
{
    QFETCH(int, savePos);
    QFETCH(bool, write);
    QFETCH(QRect, stored);
    QFETCH(QString, outcome);
    put("SavePos", savePos);
    if (write) {
        put("X", stored.x());
        put("Y", stored.y());
        put("CX", stored.width());
        put("CY", stored.height());
    }
    FrameSettings s;
    const SettingsStore::Placement p = SettingsStore::loadSettings(s, Screen);
    QCOMPARE(p.maximized, outcome == u"maximized");
    QCOMPARE(bool(p.geometry), outcome == u"used");
    if (p.geometry)
        QCOMPARE(*p.geometry, stored);
}

void TestSettings::savePlacement()
{
    FrameSettings s;
    // SavePos off: the placement is not written.
    SettingsStore::saveSettings(s, false, QRect(30, 40, 700, 500), std::nullopt);
    QVERIFY(!has("X") && !has("Y") && !has("CX") && !has("CY"));
    // Shows that the save did run and left out just the placement.
    QVERIFY(has("Delim"));

    put("SavePos", 1);
    // For a maximised window the rectangle passed in is ignored and zeros are stored in its place.
    SettingsStore::saveSettings(s, true, QRect(-4, -4, 1288, 1032), std::nullopt);
    for (const char* k : {"X", "Y", "CX", "CY"}) {
        QVERIFY2(has(k), k);
        QCOMPARE(raw(k), 0);
    }
    FrameSettings next;
    QVERIFY(SettingsStore::loadSettings(next, Screen).maximized);

    SettingsStore::saveSettings(s, false, QRect(30, 40, 700, 500), std::nullopt);
    QCOMPARE(raw("X"), 30);
    QCOMPARE(raw("Y"), 40);
    QCOMPARE(raw("CX"), 700);
    QCOMPARE(raw("CY"), 500);
    const SettingsStore::Placement p = SettingsStore::loadSettings(next, Screen);
    QVERIFY(!p.maximized);
    // value_or turns a missing geometry into an empty rectangle, so the comparison fails instead
    // of reading an empty optional.
    QCOMPARE(p.geometry.value_or(QRect()), QRect(30, 40, 700, 500));
}

void TestSettings::maximizedChild_data()
{
    QTest::addColumn<int>("child"); // -1: no active child window
    QTest::addColumn<int>("written"); // -1: not written
    QTest::newRow("no child leaves it") << -1 << -1;
    QTest::newRow("maximised child") << 1 << 1;
    QTest::newRow("normal child") << 0 << 0;
}

void TestSettings::maximizedChild()
{
    QFETCH(int, child);
    QFETCH(int, written);
    // Saving writes 0 or 1 here, so a 7 that is still there proves the key was not touched.
    put("Maximized", 7);
    FrameSettings s;
    SettingsStore::saveSettings(s, false, QRect(), child < 0 ? std::nullopt : std::optional<bool>(child == 1));
    QCOMPARE(raw("Maximized"), written < 0 ? 7 : written);
}

void TestSettings::mainFrameUsesTheStore()
{
    // Declared before the frame, so it outlives it and also records messages shown while the frame
    // is destroyed.
    ScriptedUi ui;
    put("Delim", 0x2C);
    put("HDelim", 0x7C);
    put("Quote", 34);
    put("SubEdit", 2);
    put("DocButBar", 0);
    put("SaveWidth", 1);
    {
        // The test makes no load call: building the frame is enough to read the stored values.
        CMainFrame frame;
        const FrameSettings& s = frame.settings();
        QCOMPARE(s.delimiters.data, ',');
        QCOMPARE(s.delimiters.header, '|');
        QCOMPARE(s.delimiters.quote, '"');
        QCOMPARE(int(s.subEdit), 2);
        QCOMPARE(s.docButBar, 0);
        QCOMPARE(s.saveWidth, 1);

        // settings() gives access to the frame's own settings, so the change is what
        // saveSettings() writes: 0xA7 is 167, stored as 167 - 256 = -89.
        frame.settings().delimiters.header = '\xA7';
        frame.saveSettings();
    }
    QCOMPARE(raw("HDelim"), -89);
    QCOMPARE(raw("Delim"), 0x2C);
    QVERIFY(ui.messages.isEmpty());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
