#include <zub/core/environment/native_support.hpp>

namespace zub::core {

namespace {
    constexpr std::string_view NAMES[CAP_COUNT] = {
        "SearchField",
        "ComboBox",
        "Stepper",
        "DateTimePicker",
        "ColorPicker",
        "PullRefresh",
        "Pager",
        "PullRefreshGesture",
        "DragDrop",
        "DragExternalImport",
        "DragExternalExport",
        "DragMultipleItems",
        "DragFileReferences",
        "DragDeferredReceipt",
        "DragFilePromises",
        "DragExternalMove",
        "ListRecycling",
        "UndoBridge",
        "EditBridge",
        "ListReorder",
        "NavReorder",
        "ListDelete",
        "ListSwipeActions",
        "ListEditing",
        "ListItem",
        "Tree",
        "TreeMove",
        "TreeSections",
        "BaselineAlignment",
        "TextRuns",
        "TextLinks",
        "Lottie",
        "NativeSymbols",
        "Snapshot",
        "NavSplit",
        "NavTabs",
        "NavTabsAdaptive",
        "NavRepresent",
        "NavContentList",
        "NavHeader",
        "Appearance",
        "AppMenu",
        "Dialogs",
        "FileDialogs",
        "FolderDialog",
        "Animation",
        "Cover",
        "CoverSheet",
        "StatusBarHidden",
        "TextEditable",
        "TextSelectable",
        "LabelSelection",
        "TextSpellCheck",
        "MultiWindow",
        "AppBadgeCount",
        "AppBadgeText",
        "AppBadgeDot",
        "Toolbar",
        "ToolbarSearch",
        "Inspector",
        "Split",
        "Cursor",
        "FontList",
        "ReduceMotion",
        "Announce",
        "ImageDecode",
        "ImageEncode",
        "ImageProperties",
        "CanvasBitmap",
        "CanvasPdf",
        "WindowStates",
        "WindowFullscreen",
        "ContentProtection",
        "WindowTabbing",
        "DockMenu",
        "WindowGeometry",
        "WindowPosition",
        "WindowLevel",
        "WindowAppearance",
        "RequestAttention",
        "FramelessWindow",
        "OverlayTitleBar",
        "TransparentWindow",
        "WindowMaterial",
        "DragRegion",
        "StatusItem",
        "AppProgress",
        "DockVisibility",
        "Monitors",
        "DynamicShortcuts",
        "ListSections",
        "ShareActions",
        "ScrollOffset",
        "ScrollPhases",
        "ScrollSnap",
        "ScrollZoom",
        "ScrollKeyboardDismiss",
        "PagerProgress",
        "ListViewport",
        "ListReaderScroll",
        "ListScrollAlign",
        "Focusable",
        "KeyPhases",
        "HitSlop",
    };
}

std::optional<std::string_view> cap_name(uint8_t code)
{
    if (code >= CAP_COUNT)
        return std::nullopt;
    return NAMES[code];
}

std::string_view support_mark(Support support)
{
    switch (support) {
    case Support::Native:
        return "N";
    case Support::Emulated:
        return "E";
    case Support::Unsupported:
        break;
    }
    return "-";
}

Support native_support_answer(uint8_t code, const RuntimeCapabilities& probed)
{
    if (code >= CAP_COUNT)
        return Support::Unsupported;
    auto available = [](bool yes) { return yes ? Support::Native : Support::Unsupported; };
    switch (Cap(code)) {
    case Cap::Announce:
        return available(probed.announce);
    case Cap::TransparentWindow:
        return available(probed.transparent_window);
    case Cap::StatusItem:
        return available(probed.status_item);
    case Cap::DateTimePicker:
    case Cap::PullRefresh:
    case Cap::Pager:
    case Cap::PullRefreshGesture:
    case Cap::NavReorder:
    case Cap::Cover:
    case Cap::TextSelectable:
    case Cap::AppBadgeCount:
    case Cap::AppProgress:
    case Cap::ListSections:
        return Support::Emulated;
    case Cap::DragFilePromises:
    case Cap::DragExternalMove:
    case Cap::UndoBridge:
    case Cap::EditBridge:
    case Cap::ListDelete:
    case Cap::ListSwipeActions:
    case Cap::ListEditing:
    case Cap::TreeMove:
    case Cap::Lottie:
    case Cap::NativeSymbols:
    case Cap::NavTabsAdaptive:
    case Cap::NavHeader:
    case Cap::CoverSheet:
    case Cap::StatusBarHidden:
    case Cap::TextSpellCheck:
    case Cap::AppBadgeText:
    case Cap::AppBadgeDot:
    case Cap::ImageProperties:
    case Cap::ContentProtection:
    case Cap::WindowTabbing:
    case Cap::DockMenu:
    case Cap::WindowPosition:
    case Cap::WindowLevel:
    case Cap::WindowAppearance:
    case Cap::RequestAttention:
    case Cap::WindowMaterial:
    case Cap::DockVisibility:
    case Cap::DynamicShortcuts:
    case Cap::ShareActions:
    case Cap::ScrollSnap:
    case Cap::ScrollZoom:
    case Cap::ScrollKeyboardDismiss:
    case Cap::PagerProgress:
        return Support::Unsupported;
    default:
        return Support::Native;
    }
}

}
