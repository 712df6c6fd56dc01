#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What the desktop backend can do for each capability a page may ask about: native, emulated by the
// core, or missing. Pages render natively, emulate, or show a note from the answer.
namespace zub::core {

enum class Cap : uint8_t {
    SearchField = 0,
    ComboBox = 1,
    Stepper = 2,
    DateTimePicker = 3,
    ColorPicker = 4,
    PullRefresh = 5,
    Pager = 6,
    PullRefreshGesture = 7,
    DragDrop = 8,
    DragExternalImport = 9,
    DragExternalExport = 10,
    DragMultipleItems = 11,
    DragFileReferences = 12,
    DragDeferredReceipt = 13,
    DragFilePromises = 14,
    DragExternalMove = 15,
    ListRecycling = 16,
    UndoBridge = 17,
    EditBridge = 18,
    ListReorder = 19,
    NavReorder = 20,
    ListDelete = 21,
    ListSwipeActions = 22,
    ListEditing = 23,
    ListItem = 24,
    Tree = 25,
    TreeMove = 26,
    TreeSections = 27,
    BaselineAlignment = 28,
    TextRuns = 29,
    TextLinks = 30,
    Lottie = 31,
    NativeSymbols = 32,
    Snapshot = 33,
    NavSplit = 34,
    NavTabs = 35,
    NavTabsAdaptive = 36,
    NavRepresent = 37,
    NavContentList = 38,
    NavHeader = 39,
    Appearance = 40,
    AppMenu = 41,
    Dialogs = 42,
    FileDialogs = 43,
    FolderDialog = 44,
    Animation = 45,
    Cover = 46,
    CoverSheet = 47,
    StatusBarHidden = 48,
    TextEditable = 49,
    TextSelectable = 50,
    LabelSelection = 51,
    TextSpellCheck = 52,
    MultiWindow = 53,
    AppBadgeCount = 54,
    AppBadgeText = 55,
    AppBadgeDot = 56,
    Toolbar = 57,
    ToolbarSearch = 58,
    Inspector = 59,
    Split = 60,
    Cursor = 61,
    FontList = 62,
    ReduceMotion = 63,
    Announce = 64,
    ImageDecode = 65,
    ImageEncode = 66,
    ImageProperties = 67,
    CanvasBitmap = 68,
    CanvasPdf = 69,
    WindowStates = 70,
    WindowFullscreen = 71,
    ContentProtection = 72,
    WindowTabbing = 73,
    DockMenu = 74,
    WindowGeometry = 75,
    WindowPosition = 76,
    WindowLevel = 77,
    WindowAppearance = 78,
    RequestAttention = 79,
    FramelessWindow = 80,
    OverlayTitleBar = 81,
    TransparentWindow = 82,
    WindowMaterial = 83,
    DragRegion = 84,
    StatusItem = 85,
    AppProgress = 86,
    DockVisibility = 87,
    Monitors = 88,
    DynamicShortcuts = 89,
    ListSections = 90,
    ShareActions = 91,
    ScrollOffset = 92,
    ScrollPhases = 93,
    ScrollSnap = 94,
    ScrollZoom = 95,
    ScrollKeyboardDismiss = 96,
    PagerProgress = 97,
    ListViewport = 98,
    ListReaderScroll = 99,
    ListScrollAlign = 100,
    Focusable = 101,
    KeyPhases = 102,
    HitSlop = 103,
};
inline constexpr uint8_t CAP_COUNT = 104;

enum class Support : uint8_t { Native = 0, Emulated = 1, Unsupported = 2 };

// The capability's name ("SearchField"); none for a code past the last one.
std::optional<std::string_view> cap_name(uint8_t code);
// "N", "E" or "-", as the conformance report prints an answer.
std::string_view support_mark(Support support);

// The three capabilities the backend can only answer at run time.
struct RuntimeCapabilities {
    bool announce { false }; // the toolkit provides an announcement function
    bool transparent_window { false }; // the display is composited with an alpha channel
    bool status_item { false }; // a session bus has a status-notifier watcher
};

// The answer for a capability code: fixed per code, except the three run-time ones, which `probed`
// gives. Codes past the last capability are unsupported.
Support native_support_answer(uint8_t code, const RuntimeCapabilities& probed);

}
