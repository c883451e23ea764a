/*
 * Pins the built-in palettes, wallpapers, bubble themes and the default tab order to exact values.
 * Names, ids and icons are compared as whole lists, so adding, removing or reordering an entry
 * fails as surely as renaming one. Colours are checked as 32-bit values, in full tables for some
 * fields and as samples for others. Further tests cover equality: a palette or bubble theme that
 * keeps its name still equals its preset after another field was changed, and a wallpaper does so
 * after a change of label.
 */
#include "features/appearance/appearance_presets.h"
#include "features/appearance/nav_destination.h"

#include <QTest>

namespace {

// The key is a pointer to a data member, such as &Palette::name, so one helper can pull a string
// field out of lists of different preset types. The order of the list is kept.
template <typename Preset, typename Key> QStringList namesOf(const QList<Preset> &presets, Key key)
{
    QStringList names;
    for (const Preset &preset : presets)
        names.append(preset.*key);
    return names;
}

// Turns plain literals, read as UTF-8, into the list type that namesOf returns, so that QCOMPARE
// can show the first differing entry.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

class TestAppearancePresets : public QObject
{
    Q_OBJECT

private slots:
    void presetOrders();
    void paletteColours_data();
    void paletteColours();
    void palettesCompareByName();
    void wallpaperPresets();
    void wallpaperLookupById();
    void bubbleThemes_data();
    void bubbleThemes();
    void bubbleThemesCompareByName();
    void defaultTabOrder();
};

void TestAppearancePresets::presetOrders()
{
    // The order matters beyond this test: others here look presets up by position, for example
    // Moon at index 1 and Graphite Mint at index 2.
    QCOMPARE(namesOf(Palette::presets(), &Palette::name),
        texts({ "Cloud Day", "Moon", "Meadow", "Sunrise", "Sakura Mint", "Ink Glass" }));
    QCOMPARE(namesOf(WallpaperPreset::presets(), &WallpaperPreset::id),
        texts({ "cloud_bloom", "aurora", "paper_garden", "night_rain", "candy_glass",
            "quiet_graphite" }));
    QCOMPARE(namesOf(MessageBubbleTheme::presets(), &MessageBubbleTheme::name),
        texts({ "Cloud Glass", "Candy Soft", "Graphite Mint", "Meadow Notes" }));
}

void TestAppearancePresets::paletteColours_data()
{
    QTest::addColumn<Palette>("palette");
    QTest::addColumn<QString>("name");
    // Colours are written as 0xAARRGGBB, so a leading FF means fully opaque.
    QTest::addColumn<QRgb>("primary");
    QTest::addColumn<QRgb>("tertiary");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("text");
    QTest::addColumn<bool>("dark");
    QTest::newRow("cloudDay") << Palette::cloudDay() << QStringLiteral("Cloud Day") << 0xFF6677FFu
                              << 0xFFC27BFFu << 0xFFF5F8FFu << 0xFF222A44u << false;
    QTest::newRow("moon") << Palette::moon() << QStringLiteral("Moon") << 0xFF9DA8FFu << 0xFFFF8FB7u
                          << 0xFF151827u << 0xFFF5F7FFu << true;
    QTest::newRow("meadow") << Palette::meadow() << QStringLiteral("Meadow") << 0xFF2FAE8Fu
                            << 0xFFFFC857u << 0xFFF3FBF6u << 0xFF20342Eu << false;
    QTest::newRow("sunrise") << Palette::sunrise() << QStringLiteral("Sunrise") << 0xFFFF7A7Au
                             << 0xFF48CAE4u << 0xFFFFF5EEu << 0xFF3C2631u << false;
    QTest::newRow("sakuraMint") << Palette::sakuraMint() << QStringLiteral("Sakura Mint")
                                << 0xFFFF7AB6u << 0xFF7A8CFFu << 0xFFFFF6FBu << 0xFF35283Au
                                << false;
    QTest::newRow("inkGlass") << Palette::inkGlass() << QStringLiteral("Ink Glass") << 0xFF7C9CFFu
                              << 0xFFFFC857u << 0xFF111722u << 0xFFF7FAFFu << true;
}

void TestAppearancePresets::paletteColours()
{
    QFETCH(Palette, palette);
    QFETCH(QString, name);
    QFETCH(QRgb, primary);
    QFETCH(QRgb, tertiary);
    QFETCH(QRgb, background);
    QFETCH(QRgb, text);
    QFETCH(bool, dark);
    QCOMPARE(palette.name, name);
    // rgba() includes the alpha byte, so a colour that turned translucent fails too.
    QCOMPARE(palette.primary.rgba(), primary);
    QCOMPARE(palette.tertiary.rgba(), tertiary);
    QCOMPARE(palette.background.rgba(), background);
    QCOMPARE(palette.text.rgba(), text);
    QCOMPARE(palette.dark, dark);
}

void TestAppearancePresets::palettesCompareByName()
{
    // Secondary and surface have no column in the table above; these three lines check samples of
    // them.
    QCOMPARE(Palette::cloudDay().secondary.rgba(), 0xFF72D8FFu);
    QCOMPARE(Palette::moon().surface.rgba(), 0xFF202539u);
    QCOMPARE(Palette::sunrise().surface.rgba(), 0xFFFFFCF7u);

    Palette recoloured = Palette::moon();
    recoloured.primary = Qt::red;
    QVERIFY(recoloured == Palette::moon());
    // contains() and indexOf() use the same operator==, so a palette with a changed colour is
    // still found at the place of its preset.
    QVERIFY(Palette::presets().contains(recoloured));
    QCOMPARE(Palette::presets().indexOf(recoloured), 1);

    Palette renamed = Palette::moon();
    // The comparison minds the case: "moon" is not "Moon".
    renamed.name = QStringLiteral("moon");
    QVERIFY(renamed != Palette::moon());
}

void TestAppearancePresets::wallpaperPresets()
{
    const QList<WallpaperPreset> presets = WallpaperPreset::presets();
    QCOMPARE(namesOf(presets, &WallpaperPreset::label),
        texts({ "Cloud Bloom", "Aurora", "Paper Garden", "Night Rain", "Candy Glass",
            "Quiet Graphite" }));
    QCOMPARE(namesOf(presets, &WallpaperPreset::icon),
        texts({ "cloud_queue", "auto_awesome", "local_florist", "water_drop", "bubble_chart",
            "blur_linear" }));
    // Each wallpaper has four colours, which makes the fixed positions used in the lookup test
    // valid.
    for (const WallpaperPreset &preset : presets)
        QCOMPARE(preset.colors.size(), 4);

    // Turns the colours into plain numbers, so a whole wallpaper can be compared in one step.
    const auto rgba = [](const WallpaperPreset &preset) {
        QList<QRgb> values;
        for (const QColor &color : preset.colors)
            values.append(color.rgba());
        return values;
    };
    // Full colour lists are checked for three of the six wallpapers: Cloud Bloom at 0, Night Rain
    // at 3 and Quiet Graphite at 5.
    QCOMPARE(rgba(presets.at(0)), QList<QRgb>({ 0xFFFFFFFF, 0xFFEFF6FF, 0xFFE9DCFF, 0xFFDFFBFF }));
    QCOMPARE(rgba(presets.at(3)), QList<QRgb>({ 0xFF101624, 0xFF1D3557, 0xFF80ED99, 0xFFBDE0FE }));
    QCOMPARE(rgba(presets.at(5)), QList<QRgb>({ 0xFF161A1D, 0xFF343A40, 0xFFB8F2E6, 0xFFFFD166 }));
}

void TestAppearancePresets::wallpaperLookupById()
{
    const std::optional<WallpaperPreset> garden
        = WallpaperPreset::byId(QStringLiteral("paper_garden"));
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced below while
    // empty.
    QVERIFY(garden.has_value());
    QCOMPARE(garden->label, QStringLiteral("Paper Garden"));
    QCOMPARE(garden->colors.at(1).rgba(), 0xFFFFD6A5u);
    // The lookup takes the id, not the label, and an unknown or null id gives an empty optional
    // instead of a default wallpaper.
    QVERIFY(!WallpaperPreset::byId(QStringLiteral("Paper Garden")).has_value());
    QVERIFY(!WallpaperPreset::byId(QString()).has_value());

    // The label plays no part in equality, so it can be reworded without breaking a comparison
    // with the preset.
    WallpaperPreset relabelled = *garden;
    relabelled.label = QStringLiteral("Garden");
    QVERIFY(relabelled == *garden);
}

void TestAppearancePresets::bubbleThemes_data()
{
    // The row name is just a label; the theme under test is chosen by its position in presets().
    QTest::addColumn<int>("index");
    QTest::addColumn<QRgb>("outgoingStart");
    QTest::addColumn<QRgb>("incomingEnd");
    QTest::addColumn<QRgb>("outgoingText");
    QTest::addColumn<QRgb>("accentColor");
    QTest::addColumn<QRgb>("spoilerColor");
    QTest::addColumn<QRgb>("mutedColor");
    QTest::addColumn<QRgb>("borderColor");
    QTest::addColumn<double>("opacity");
    // The border repeats the outgoing start colour with a low alpha: 0x22 is 34 of 255, about 13
    // percent. The u suffix is needed there, because a literal this small would otherwise be an
    // int and not match the QRgb column.
    QTest::newRow("Cloud Glass") << 0 << 0xFF6677FFu << 0xFFE9EEFFu << 0xFFFFFFFFu << 0xFF63D7B0u
                                 << 0xFF1F2937u << 0xFF6B7280u << 0x226677FFu << 0.92;
    QTest::newRow("Candy Soft") << 1 << 0xFFFF7AB6u << 0xFFB8F2E6u << 0xFFFFFFFFu << 0xFF72D8FFu
                                << 0xFF4A2437u << 0xFF9A5B7Bu << 0x24FF7AB6u << 0.94;
    // This border has the strongest alpha of the four, 0x33, which is 51 of 255 or 20 percent.
    QTest::newRow("Graphite Mint") << 2 << 0xFF39D6C3u << 0xFF2F394Cu << 0xFF071513u << 0xFFFF8FC7u
                                   << 0xFF0F172Au << 0xFFB7C0D8u << 0x3339D6C3u << 0.9;
    QTest::newRow("Meadow Notes") << 3 << 0xFF2FAE8Fu << 0xFFE6F8EFu << 0xFFFFFFFFu << 0xFFFF7A7Au
                                  << 0xFF264239u << 0xFF61756Fu << 0x242FAE8Fu << 0.94;
}

void TestAppearancePresets::bubbleThemes()
{
    QFETCH(int, index);
    QFETCH(QRgb, outgoingStart);
    QFETCH(QRgb, incomingEnd);
    QFETCH(QRgb, outgoingText);
    QFETCH(QRgb, accentColor);
    QFETCH(QRgb, spoilerColor);
    QFETCH(QRgb, mutedColor);
    QFETCH(QRgb, borderColor);
    QFETCH(double, opacity);
    const MessageBubbleTheme theme = MessageBubbleTheme::presets().at(index);
    QCOMPARE(theme.outgoingStart.rgba(), outgoingStart);
    QCOMPARE(theme.incomingEnd.rgba(), incomingEnd);
    QCOMPARE(theme.outgoingText.rgba(), outgoingText);
    QCOMPARE(theme.accentColor.rgba(), accentColor);
    QCOMPARE(theme.spoilerColor.rgba(), spoilerColor);
    QCOMPARE(theme.mutedColor.rgba(), mutedColor);
    QCOMPARE(theme.borderColor.rgba(), borderColor);
    // QCOMPARE compares doubles with a small tolerance, so 0.92 needs no exact binary match.
    QCOMPARE(theme.opacity, opacity);
}

void TestAppearancePresets::bubbleThemesCompareByName()
{
    const MessageBubbleTheme cloudGlass = MessageBubbleTheme::presets().at(0);
    // These four fields are not in the table and are checked for the first theme alone.
    QCOMPARE(cloudGlass.outgoingEnd.rgba(), 0xFF72D8FFu);
    QCOMPARE(cloudGlass.incomingStart.rgba(), 0xFFFFFFFFu);
    QCOMPARE(cloudGlass.incomingText.rgba(), 0xFF222A44u);
    QCOMPARE(cloudGlass.replyColor.rgba(), 0xFFC27BFFu);

    MessageBubbleTheme tuned = cloudGlass;
    // A theme whose opacity was changed still equals its preset, so equality cannot be used to
    // detect such a change.
    tuned.opacity = 0.5;
    QVERIFY(tuned == cloudGlass);
    QVERIFY(cloudGlass != MessageBubbleTheme::presets().at(1));
}

void TestAppearancePresets::defaultTabOrder()
{
    // The leading :: is needed: inside the class the plain name means the test slot, which hides
    // the free function.
    const QList<NavDestinationSpec> order = ::defaultTabOrder();
    QCOMPARE(namesOf(order, &NavDestinationSpec::id),
        texts({ "books", "exchange", "cloud", "chats", "profile" }));
    QCOMPARE(namesOf(order, &NavDestinationSpec::icon),
        texts({ "menu_book", "public", "cloud", "forum", "person" }));
}

// Colours are plain values in Qt and need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestAppearancePresets)
#include "tst_appearance_presets.moc"
