/*
 * Describes C++ classes to QML from the outside: each struct is an empty carrier whose macros name
 * a foreign class and say how QML may use it. Stores, call media and the stores' list models can
 * be named but not created, the state, the forms and the filter model can be created by a view,
 * and the records are value types. The structs hold no data or logic; the build generates the
 * registration from them, so a change here alters what QML can name, not how the classes behave.
 */
#pragma once

// Registers the core types with the QML module "Velunt"; the core library itself
// stays free of QML registration.
#include "app/velunt_adaptive.h"
#include "app/velunt_state.h"
#include "features/account/auth_flow_form.h"
#include "features/account/password_reset_form.h"
#include "features/account/profile_setup_form.h"

#include <QtQml/qqml.h>

// QML can create this one because it has a constructor that takes nothing but an optional parent.
// That instance makes the session and the area stores itself, which is why their types below are
// uncreatable.
struct VeluntStateForeign
{
    // The registration macros are read by moc, which skips a struct without Q_GADGET; leaving it
    // out would register nothing.
    Q_GADGET
    QML_FOREIGN(VeluntState)
    QML_NAMED_ELEMENT(VeluntState)
};

// The rooms of the state, read through appState.<area>.

struct VeluntSessionForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntSession)
    QML_NAMED_ELEMENT(VeluntSession)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

// VeluntState makes this store from a reference to its session, an argument QML has no way to
// pass. The text in QML_UNCREATABLE is the error a view gets when it tries to declare one; reading
// the existing instance through the state still works.
struct AccountStoreForeign
{
    Q_GADGET
    QML_FOREIGN(AccountStore)
    QML_NAMED_ELEMENT(AccountStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct AppearanceStoreForeign
{
    Q_GADGET
    QML_FOREIGN(AppearanceStore)
    QML_NAMED_ELEMENT(AppearanceStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct ChatStoreForeign
{
    Q_GADGET
    QML_FOREIGN(ChatStore)
    QML_NAMED_ELEMENT(ChatStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct NotificationStoreForeign
{
    Q_GADGET
    QML_FOREIGN(NotificationStore)
    QML_NAMED_ELEMENT(NotificationStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct CallStoreForeign
{
    Q_GADGET
    QML_FOREIGN(CallStore)
    QML_NAMED_ELEMENT(CallStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

// VeluntState has no property for this object, so the message names the call store as its owner
// instead of the state.
struct CallMediaControllerForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntCallMediaController)
    QML_NAMED_ELEMENT(VeluntCallMediaController)
    QML_UNCREATABLE("The call media belongs to the call store")
};

struct RtcVideoRendererForeign
{
    Q_GADGET
    QML_FOREIGN(RtcVideoRenderer)
    QML_NAMED_ELEMENT(RtcVideoRenderer)
    QML_UNCREATABLE("Renderers belong to the call media")
};

struct FilesStoreForeign
{
    Q_GADGET
    QML_FOREIGN(FilesStore)
    QML_NAMED_ELEMENT(FilesStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct ExchangeStoreForeign
{
    Q_GADGET
    QML_FOREIGN(ExchangeStore)
    QML_NAMED_ELEMENT(ExchangeStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

// VeluntState builds this store from its appearance and exchange stores, so its member must stay
// declared after both there: members are initialised in declaration order.
struct BooksStoreForeign
{
    Q_GADGET
    QML_FOREIGN(BooksStore)
    QML_NAMED_ELEMENT(BooksStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct ForumStoreForeign
{
    Q_GADGET
    QML_FOREIGN(ForumStore)
    QML_NAMED_ELEMENT(ForumStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct SecurityStoreForeign
{
    Q_GADGET
    QML_FOREIGN(SecurityStore)
    QML_NAMED_ELEMENT(SecurityStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct AdminStoreForeign
{
    Q_GADGET
    QML_FOREIGN(AdminStore)
    QML_NAMED_ELEMENT(AdminStore)
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
};

struct VeluntAdaptiveForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntAdaptive)
    QML_NAMED_ELEMENT(VeluntAdaptive)
};

// Neither this form nor the two after it carries QML_UNCREATABLE, so a view can declare its own,
// and the form's state lives as long as that declared object.
struct AuthFlowFormForeign
{
    Q_GADGET
    QML_FOREIGN(AuthFlowForm)
    QML_NAMED_ELEMENT(AuthFlowForm)
};

struct ProfileSetupFormForeign
{
    Q_GADGET
    QML_FOREIGN(ProfileSetupForm)
    QML_NAMED_ELEMENT(ProfileSetupForm)
};

struct PasswordResetFormForeign
{
    Q_GADGET
    QML_FOREIGN(PasswordResetForm)
    QML_NAMED_ELEMENT(PasswordResetForm)
};

struct CodeCooldownForeign
{
    Q_GADGET
    QML_FOREIGN(CodeCooldown)
    QML_NAMED_ELEMENT(CodeCooldown)
    QML_UNCREATABLE("Each form owns its countdown")
};

// The QML name differs from the class: views write RecordListModel where C++ has
// RecordListModelBase. The class can be renamed without touching QML files as long as the name
// given here stays.
struct RecordListModelForeign
{
    Q_GADGET
    QML_FOREIGN(RecordListModelBase)
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("Lists belong to the stores")
};

// A view's filtered look at a store's list, made by the view. No installed
// module describes QAbstractItemModel, the root of its bases, to QML's tooling;
// it is described here, without a name, so the tools can follow the chain.
#include "core/record_filter_model.h"
struct RecordFilterModelForeign
{
    Q_GADGET
    QML_FOREIGN(RecordFilterModel)
    QML_NAMED_ELEMENT(RecordFilterModel)
};
struct ItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// Records that views read by property, known to QML (and its tooling) as value types.

struct PaletteForeign
{
    // Value type names start with a lower-case letter, since QML keeps capitals for object types.
    // Values have no parent or owning object, so these records need no QML_UNCREATABLE.
    Q_GADGET
    QML_FOREIGN(Palette)
    QML_VALUE_TYPE(palette)
};

struct WallpaperPresetForeign
{
    Q_GADGET
    QML_FOREIGN(WallpaperPreset)
    QML_VALUE_TYPE(wallpaperPreset)
};

struct MessageBubbleThemeForeign
{
    Q_GADGET
    QML_FOREIGN(MessageBubbleTheme)
    QML_VALUE_TYPE(messageBubbleTheme)
};

// The struct adds no fields of its own: QML sees what VeluntUser declares with Q_PROPERTY or
// Q_INVOKABLE, so a plain member added there stays out of its reach.
struct VeluntUserForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntUser)
    QML_VALUE_TYPE(veluntUser)
};

struct VeluntPrivacySettingsForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntPrivacySettings)
    QML_VALUE_TYPE(veluntPrivacySettings)
};

struct NavDestinationSpecForeign
{
    Q_GADGET
    QML_FOREIGN(NavDestinationSpec)
    QML_VALUE_TYPE(navDestinationSpec)
};

struct DemoFileForeign
{
    Q_GADGET
    QML_FOREIGN(DemoFile)
    QML_VALUE_TYPE(demoFile)
};

struct ExchangeItemForeign
{
    Q_GADGET
    QML_FOREIGN(ExchangeItem)
    QML_VALUE_TYPE(exchangeItem)
};

struct BookItemForeign
{
    Q_GADGET
    QML_FOREIGN(BookItem)
    QML_VALUE_TYPE(bookItem)
};

struct ForumCategoryItemForeign
{
    Q_GADGET
    QML_FOREIGN(ForumCategoryItem)
    QML_VALUE_TYPE(forumCategoryItem)
};

struct ForumTopicItemForeign
{
    Q_GADGET
    QML_FOREIGN(ForumTopicItem)
    QML_VALUE_TYPE(forumTopicItem)
};

struct DemoChatForeign
{
    Q_GADGET
    QML_FOREIGN(DemoChat)
    QML_VALUE_TYPE(demoChat)
};

struct DemoMessageForeign
{
    Q_GADGET
    QML_FOREIGN(DemoMessage)
    QML_VALUE_TYPE(demoMessage)
};

struct DemoRichRangeForeign
{
    Q_GADGET
    QML_FOREIGN(DemoRichRange)
    QML_VALUE_TYPE(demoRichRange)
};

struct VeluntDeviceSessionForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntDeviceSession)
    QML_VALUE_TYPE(veluntDeviceSession)
};

struct VeluntSecurityEventForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntSecurityEvent)
    QML_VALUE_TYPE(veluntSecurityEvent)
};

// Another record type needs its own struct and a name no other type in the module uses.
struct VeluntTotpSetupForeign
{
    Q_GADGET
    QML_FOREIGN(VeluntTotpSetup)
    QML_VALUE_TYPE(veluntTotpSetup)
};
