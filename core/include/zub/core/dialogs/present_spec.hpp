#pragma once

// What a dialog presents and what it answers: the records that travel between the presentation
// registry, the tree's dialog operations and automation.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zub::core {

enum class ButtonRole : uint8_t {
    // Shown as the suggested, default response.
    Default = 0,
    // Its response is also used when the alert is closed without a choice.
    Cancel = 1,
    Destructive = 2,
};

struct AlertButton {
    std::string label;
    ButtonRole role { ButtonRole::Default };
    bool operator==(const AlertButton&) const = default;
};

// A file type of a file panel; each extension becomes the pattern "*." + extension.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileFilter&) const = default;
};

struct PresentSpec {
    struct Alert {
        std::string title;
        std::vector<AlertButton> buttons;
        std::optional<std::string> message;
        bool operator==(const Alert&) const = default;
    };
    struct Prompt {
        std::string title;
        std::string placeholder;
        std::string initial_text;
        std::string ok_label;
        std::string cancel_label;
        std::optional<std::string> message;
        bool operator==(const Prompt&) const = default;
    };
    struct OpenFiles {
        std::string title;
        std::vector<FileFilter> filters;
        bool allow_several { false };
        bool operator==(const OpenFiles&) const = default;
    };
    struct ChooseFolder {
        std::string title;
        bool operator==(const ChooseFolder&) const = default;
    };
    struct SaveFile {
        std::string title;
        std::string suggested_name;
        // The file holding the content being saved.
        std::string staged_path;
        std::vector<FileFilter> filters;
        bool operator==(const SaveFile&) const = default;
    };

    std::variant<Alert, Prompt, OpenFiles, ChooseFolder, SaveFile> content;
    bool operator==(const PresentSpec&) const = default;
};

// What a presentation completes with. Tags: 0 Button (the chosen button's index), 1 Text (a
// prompt's text), 2 Files (chosen paths), 3 Dismissed (closed without an answer).
struct Answer {
    enum Tag : uint64_t { Button = 0, Text = 1, Files = 2, Dismissed = 3 };
    Tag tag { Dismissed };
    uint64_t button { 0 };
    std::string text;
    std::vector<std::string> files;
    bool operator==(const Answer&) const = default;

    static Answer chosen(uint64_t index) { return { Button, index, {}, {} }; }
    static Answer entered(std::string text) { return { Text, 0, std::move(text), {} }; }
    static Answer chose_files(std::vector<std::string> paths) { return { Files, 0, {}, std::move(paths) }; }
    static Answer dismissed() { return {}; }
};

}
