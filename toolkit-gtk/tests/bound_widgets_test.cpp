#include "atspi_reader.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/input_bindings.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/piece.hpp>

// Bound pieces on real widgets: a program write reaches the widget through its binding once; a
// user's edit comes in once and is not sent back. An assistive technology
// reads the bound texts over AT-SPI.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Signal;

    // Prints, for the application whose process id is argv[1], one line per accessible node:
    // "role<TAB>name<TAB>description<TAB>checked<TAB>text". It waits until a node named argv[2]
    // shows up (the accessible tree is built lazily), and exits 3 after printing what it saw when
    // it never does.
    constexpr const char* BOUND_TEXTS_READER = R"(
import sys, time
import pyatspi
pid, wanted = int(sys.argv[1]), sys.argv[2]
def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        checked = node.getState().contains(pyatspi.STATE_CHECKED)
        out.append("\t".join([node.getRoleName(), node.name or "", node.description or "",
                              "checked" if checked else "unchecked", text_of(node)]))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 45
out = []
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(line.split("\t")[1] == wanted for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
print("\n".join(out))
sys.exit(3)
)";

    // The reader's lines, split at tabs.
    std::vector<std::vector<std::string>> read_accessibles(const std::string& wanted)
    {
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : output_lines(run_atspi_reader(BOUND_TEXTS_READER, { wanted }))) {
            std::vector<std::string> fields;
            for (size_t from = 0;;) {
                size_t tab = line.find('\t', from);
                fields.push_back(
                    line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
                if (tab == std::string::npos)
                    break;
                from = tab + 1;
            }
            rows.push_back(std::move(fields));
        }
        return rows;
    }

    // The row of the node named `name`, or none.
    std::optional<std::vector<std::string>> accessible_named(
        const std::vector<std::vector<std::string>>& rows, const std::string& name)
    {
        for (const std::vector<std::string>& row : rows)
            if (row.size() >= 5 && row[1] == name)
                return row;
        return std::nullopt;
    }

    // Every event that leaves the widgets, by node key, before the core handles it.
    struct BoundEventLog final : CoreEventSink {
        std::vector<std::pair<uint64_t, zub::core::EventKind>> events;
        void deliver(uint64_t key, zub::core::NativeEvent event) override
        {
            events.emplace_back(key, event.kind);
            zub::core::post_event(key, std::move(event));
        }
    };

    class BoundWidgets : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
            zub::reactive::with_scope(scope, [&] { build(); });
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            sink = std::make_shared<BoundEventLog>();
            install_event_sink(sink);
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }

        // column { label(status) described by `hint`, toggle(on) named by `toggle_name`, field(text) }
        void build()
        {
            column = append(root(), "zub.container", zub::spec::ContainerProps {},
                std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 8.0 }));
            zub::pieces::AccessibilityAttrs described;
            described.description = zub::pieces::TextSource::from_signal(hint);
            label = zub::pieces::Decorated(zub::pieces::make_piece([this](NodeId parent) {
                NodeId node = append(parent, "zub.label", zub::spec::LabelProps { status.get_untracked() });
                zub::pieces::bind_label_text(
                    node, zub::pieces::TextSource::from_signal(status), status.get_untracked());
                return node;
            }))
                        .accessibility(described)
                        .build(column);
            toggle = zub::pieces::Decorated(zub::pieces::make_piece([this](NodeId parent) {
                NodeId node = append(parent, "zub.toggle", zub::spec::ToggleProps { on.get_untracked() });
                zub::pieces::bind_toggle_on(
                    node, [on = on] { return on.get(); }, on.get_untracked());
                zub::pieces::on_native_event(node, [on = on](const zub::core::NativeEvent& event) {
                    if (event.kind != zub::core::EventKind::Toggled)
                        return;
                    if (const auto* flag = event.as<zub::core::payload::Byte>())
                        on.set(flag->value != 0);
                });
                return node;
            }))
                         .accessibility_label(zub::pieces::TextSource::from_signal(toggle_name))
                         .build(column);
            field = append(column, "zub.text_field", zub::spec::TextFieldProps { text.get_untracked() });
            zub::pieces::bind_text_input(
                field, zub::pieces::TextInputKind::TextField, [text = text] { return text.get(); },
                text.get_untracked(), slots);
            zub::pieces::on_native_event(
                field, [slots = slots, text = text](const zub::core::NativeEvent& event) {
                    if (event.kind != zub::core::EventKind::TextChanged)
                        return;
                    if (const auto* typed = event.as<zub::core::payload::Text>()) {
                        zub::pieces::note_native_text(
                            zub::pieces::TextInputKind::TextField, *slots, typed->text);
                        text.set(typed->text);
                    }
                });
        }

        Signal<std::string> status = Signal<std::string>::create_in("Ready", zub::reactive::root_scope());
        Signal<std::string> hint = Signal<std::string>::create_in("Idle", zub::reactive::root_scope());
        Signal<bool> on = Signal<bool>::create_in(false, zub::reactive::root_scope());
        Signal<std::string> toggle_name = Signal<std::string>::create_in("Sync", zub::reactive::root_scope());
        Signal<std::string> text = Signal<std::string>::create_in("draft", zub::reactive::root_scope());
        std::shared_ptr<zub::pieces::TextInputSlots> slots = std::make_shared<zub::pieces::TextInputSlots>();
        zub::reactive::ScopeKey scope;
        NodeId column, label, toggle, field;
        std::shared_ptr<BoundEventLog> sink;
    };

    TEST_F(BoundWidgets, ProgramWritesReachTheWidgetsAndNothingIsSentBackToThem)
    {
        GtkWidget* gtk_label = widget_for(label);
        GtkWidget* gtk_toggle = widget_for(toggle);
        GtkWidget* entry = widget_for(field);
        ASSERT_TRUE(GTK_IS_LABEL(gtk_label));
        ASSERT_TRUE(GTK_IS_SWITCH(gtk_toggle));
        ASSERT_TRUE(GTK_IS_ENTRY(entry));
        int label_notes = 0, toggle_notes = 0, entry_notes = 0;
        g_signal_connect(gtk_label, "notify::label", G_CALLBACK(count_notify), &label_notes);
        g_signal_connect(gtk_toggle, "notify::active", G_CALLBACK(count_notify), &toggle_notes);
        g_signal_connect(entry, "notify::text", G_CALLBACK(count_notify), &entry_notes);

        status.set("Saving");
        on.set(true);
        text.set("final");
        run_pending();
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_label)), "Saving");
        EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(gtk_toggle)));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "final");
        EXPECT_EQ(
            (std::vector<int> { label_notes, toggle_notes, entry_notes }), (std::vector<int> { 1, 1, 1 }));
        EXPECT_TRUE(sink->events.empty()) << "no widget reports the program's change as the user's";

        // The same values again: the bindings stop at their comparison.
        status.set("Saving");
        on.set(true);
        text.set("final");
        run_pending();
        EXPECT_EQ(
            (std::vector<int> { label_notes, toggle_notes, entry_notes }), (std::vector<int> { 1, 1, 1 }));
        EXPECT_TRUE(sink->events.empty());
    }

    TEST_F(BoundWidgets, TheUsersEditsComeInOnceAndAreNotSentBack)
    {
        GtkWidget* gtk_toggle = widget_for(toggle);
        GtkWidget* entry = widget_for(field);
        int toggle_notes = 0, entry_notes = 0;
        g_signal_connect(gtk_toggle, "notify::active", G_CALLBACK(count_notify), &toggle_notes);
        g_signal_connect(entry, "notify::text", G_CALLBACK(count_notify), &entry_notes);

        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        int at = 5;
        gtk_editable_insert_text(GTK_EDITABLE(entry), "s", 1, &at); // as typing does
        gtk_editable_set_position(GTK_EDITABLE(entry), 2);
        gtk_switch_set_active(GTK_SWITCH(gtk_toggle), TRUE); // as a click does
        run_pending();
        EXPECT_EQ(text.get_untracked(), "drafts");
        EXPECT_TRUE(on.get_untracked());
        EXPECT_EQ(slots->uncommitted_text, std::optional<std::string>("drafts")) << "kept for the submit";
        EXPECT_EQ(entry_notes, 1) << "the echo leaves the entry alone";
        EXPECT_EQ(toggle_notes, 1);
        EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(entry)), 2)
            << "the cursor stays where the user put it";
        ASSERT_EQ(sink->events.size(), 2u);
        EXPECT_EQ(sink->events[0], std::make_pair(field.key(), zub::core::EventKind::TextChanged));
        EXPECT_EQ(sink->events[1].first, toggle.key());

        // A program write after typing replaces the text and forgets the typed one.
        text.set("replaced");
        run_pending();
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "replaced");
        EXPECT_EQ(slots->uncommitted_text, std::nullopt);
        EXPECT_EQ(sink->events.size(), 2u);
    }

    TEST_F(BoundWidgets, AnAssistiveTechnologyReadsTheBoundTextsAfterTheyChange)
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus to reach the accessibility bus through";
        std::vector<std::vector<std::string>> before = read_accessibles("Sync");
        std::optional<std::vector<std::string>> toggle_row = accessible_named(before, "Sync");
        ASSERT_TRUE(toggle_row);
        EXPECT_EQ((*toggle_row)[3], "unchecked");
        std::optional<std::vector<std::string>> label_row = accessible_named(before, "Ready");
        ASSERT_TRUE(label_row) << "a label is named by its text";
        EXPECT_EQ((*label_row)[2], "Idle");

        toggle_name.set("Sync now");
        on.set(true);
        status.set("Saved");
        hint.set("Done");
        text.set("sent");
        run_pending();
        std::vector<std::vector<std::string>> after = read_accessibles("Sync now");
        toggle_row = accessible_named(after, "Sync now");
        ASSERT_TRUE(toggle_row);
        EXPECT_EQ((*toggle_row)[3], "checked");
        label_row = accessible_named(after, "Saved");
        ASSERT_TRUE(label_row);
        EXPECT_EQ((*label_row)[2], "Done");
        bool entry_text_read = false;
        for (const std::vector<std::string>& row : after)
            if (row.size() >= 5 && (row[0] == "text" || row[0] == "entry") && row[4] == "sent")
                entry_text_read = true;
        EXPECT_TRUE(entry_text_read) << "the field's text through the text interface";
    }

}
}
