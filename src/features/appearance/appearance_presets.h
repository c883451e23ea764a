#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A colour palette. Two palettes are the same choice when their names match.
struct Palette
{
    Q_GADGET
    QML_VALUE_TYPE(palette)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(bool dark MEMBER dark)

public:
    QString name;
    // Accent and seed of the colour scheme.
    QColor primary;
    QColor secondary;
    QColor tertiary;
    // Cards and panels.
    QColor surface;
    // Pages and search fields.
    QColor background;
    QColor text;
    // Dark colour scheme and stronger overlays.
    bool dark = false;

    static Palette cloudDay();
    static Palette moon();
    static Palette meadow();
    static Palette sunrise();
    static Palette sakuraMint();
    static Palette inkGlass();
    // Cloud Day, Moon, Meadow, Sunrise, Sakura Mint, Ink Glass.
    static QList<Palette> presets();

    bool operator==(const Palette &other) const { return name == other.name; }
};

// A gradient wallpaper, identified by id.
struct WallpaperPreset
{
    Q_GADGET
    QML_VALUE_TYPE(wallpaperPreset)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QList<QColor> colors MEMBER colors)

public:
    QString id;
    QString label;
    // Material Icons ligature name.
    QString icon;
    // Four colours, from the top-left to the bottom-right corner.
    QList<QColor> colors;

    static QList<WallpaperPreset> presets();
    static std::optional<WallpaperPreset> byId(const QString &id);

    bool operator==(const WallpaperPreset &other) const { return id == other.id; }
};

// Colours of the message bubbles. Two themes are the same choice when their
// names match.
struct MessageBubbleTheme
{
    Q_GADGET
    QML_VALUE_TYPE(messageBubbleTheme)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QColor outgoingStart MEMBER outgoingStart)
    Q_PROPERTY(QColor outgoingEnd MEMBER outgoingEnd)
    Q_PROPERTY(QColor incomingStart MEMBER incomingStart)
    Q_PROPERTY(QColor incomingEnd MEMBER incomingEnd)
    Q_PROPERTY(QColor outgoingText MEMBER outgoingText)
    Q_PROPERTY(QColor incomingText MEMBER incomingText)
    Q_PROPERTY(QColor replyColor MEMBER replyColor)
    Q_PROPERTY(QColor accentColor MEMBER accentColor)
    Q_PROPERTY(QColor spoilerColor MEMBER spoilerColor)
    Q_PROPERTY(QColor mutedColor MEMBER mutedColor)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(double opacity MEMBER opacity)

public:
    QString name;
    // Gradient of the user's own bubbles.
    QColor outgoingStart;
    QColor outgoingEnd;
    // Gradient of other people's bubbles.
    QColor incomingStart;
    QColor incomingEnd;
    QColor outgoingText;
    QColor incomingText;
    QColor replyColor;
    // Shown only as swatches by the picker.
    QColor accentColor;
    QColor mutedColor;
    // Hidden spoiler text.
    QColor spoilerColor;
    QColor borderColor;
    // Applied to the gradient colours.
    double opacity = 1.0;

    // Cloud Glass, Candy Soft, Graphite Mint, Meadow Notes.
    static QList<MessageBubbleTheme> presets();

    bool operator==(const MessageBubbleTheme &other) const { return name == other.name; }
};
