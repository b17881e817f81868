// Varore.kfp as a host loads it: what its ELF file needs, its exports, its own texts, its
// dialog driven offscreen through KFMRunPlugin (controls by id, the looping preview, OK,
// Cancel and Esc during the generation) and its machine drawing on a host's main window, with
// screenshots in test-artifacts/.

#include "PluginInterface.h"
#include "ShiverFixture.h"
#include "ShiverMachine.h"
#include "ShiverPlugin.h"
#include "WidgetApplication.h"
#include "framework/ResourceDialog.h"
#include "resources/ResourceLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads Varore.kfp once with dlopen and checks it as a host would: the libraries its ELF dynamic
// section asks for, its exported entry points and interface tables, its texts found through its
// own module, its machine exports, runs of its modal dialog, and a machine render into a host
// window. Each test that opens a dialog first queues an answerDialog timer and then calls into the
// plug-in. The call blocks in the modal dialog, and the dialog's event loop fires the timer, whose
// callback finds controls by the object name "id<number>" and accepts or rejects. Frames that come
// back are held in Result so that the plug-in's KFMCleanUp releases them. The environment
// registered here is set up by gtest before any test runs.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kfm::test::WidgetApplication);

// The DT_NEEDED entries of a 64-bit ELF file's dynamic section.
std::vector<std::string> neededLibraries(const fs::path& path) {
    // A missing or unreadable file leaves bytes empty, and the size check below then returns an
    // empty list.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    // Too short for an ELF header, or without the ELF magic bytes: no needs are reported.
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return needed;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    // Only 64-bit files are read, and the whole section header table must lie inside the bytes
    // read, or the reads below would run past the buffer.
    if (header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > bytes.size())
        return needed;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    // Every section is scanned for SHT_DYNAMIC. Its sh_link gives the index of the string table
    // that DT_NEEDED values point into.
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& dynamic = sections[i];
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr& strings = sections[dynamic.sh_link];
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + dynamic.sh_offset);
        // The entry count is sh_size / sizeof(Elf64_Dyn). Each DT_NEEDED d_val is an offset into
        // the linked string table, and the name is read as a C string from there.
        for (std::size_t e = 0; e < dynamic.sh_size / sizeof(Elf64_Dyn); ++e)
            if (entries[e].d_tag == DT_NEEDED &&
                strings.sh_offset + entries[e].d_un.d_val < bytes.size())
                needed.emplace_back(bytes.data() + strings.sh_offset + entries[e].d_un.d_val);
    }
    return needed;
}

fs::path varorePath() {
    return fs::path(KFM_PLUGIN_DIR) / "Varore.kfp";
}

// The plug-in, loaded once for the program (plug-ins are never unloaded).
struct Varore {
    // RTLD_NOW binds every symbol at open, so an unmet dependency fails here rather than at a
    // later call. RTLD_LOCAL keeps the plug-in's symbols from resolving other objects. When the
    // open fails, all four entry pointers stay null.
    Varore() : handle(dlopen(varorePath().c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle)
            return;
        getInterface =
            reinterpret_cast<PluginGetInterfaceProc>(dlsym(handle, "KFMGetPluginInterface"));
        getInfo = reinterpret_cast<PluginGetInfoProc>(dlsym(handle, "KFMGetPluginInfo"));
        run = reinterpret_cast<PluginRunProc>(dlsym(handle, "KFMRunPlugin"));
        cleanUp = reinterpret_cast<PluginCleanUpProc>(dlsym(handle, "KFMCleanUp"));
    }
    // Returns null for every name when the plug-in could not be opened, so tests can check exports
    // without testing the handle first.
    void* symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

    void* handle;
    PluginGetInterfaceProc getInterface = nullptr;
    PluginGetInfoProc getInfo = nullptr;
    PluginRunProc run = nullptr;
    PluginCleanUpProc cleanUp = nullptr;
};

// A function-local static, so the plug-in is opened on first use by whichever test comes first,
// and dlclose is never called.
Varore& plugin() {
    static Varore varore;
    return varore;
}

// mkpath succeeds when the folder already exists, so each call can create it again without harm.
std::string artifact(const std::string& name) {
    const std::string folder = KFM_TEST_ARTIFACTS_DIR;
    QDir().mkpath(QString::fromStdString(folder));
    return folder + "/" + name;
}

// Runs answer on the modal dialog once it shows, while the caller blocks in it; a dialog that
// never comes fails the test.
void answerDialog(std::function<void(QDialog&)> answer) {
    // The timer is created on the heap because it must outlive this call: it fires from inside the
    // caller's later blocking run and frees itself with deleteLater.
    auto* timer = new QTimer;
    // The tries counter is shared because the lambda is copied into the connection. 3000 polls at
    // 20 ms give the dialog about 60 seconds to appear.
    auto tries = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Until the limit is reached, a poll without a modal dialog simply waits for the next
        // tick.
        if (!dialog && ++*tries < 3000)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no dialog came";
            return;
        }
        // Runs only once: the timer is stopped above, so a second dialog opened later by the same
        // call needs its own answerDialog.
        answer(*dialog);
    });
    timer->start();
}

template <class W> W* control(QDialog& dialog, int id) {
    // For example, id 14013 looks up the child named "id14013". The result is null when no child
    // has that name or the child is of another widget type.
    return dialog.findChild<W*>(QStringLiteral("id%1").arg(id));
}

void setNumber(QDialog& dialog, int id, int value) {
    auto* spin = control<QSpinBox>(dialog, id);
    // In this void helper a failed ASSERT returns only from setNumber. The failure is still
    // recorded and fails the test, but the calling lambda continues.
    ASSERT_NE(spin, nullptr) << id;
    spin->setValue(value);
}

// Waits for the preview to be computed and shown.
bool previewReady(QDialog& dialog) {
    // The preview widget's accessible name stays empty until a picture is shown. The result is
    // false when the widget is missing or nothing appears within 60 seconds.
    auto* preview = control<QWidget>(dialog, 14000);
    return preview &&
           QTest::qWaitFor([preview] { return !preview->accessibleName().isEmpty(); }, 60000);
}

struct ResultDeleter {
    // Hands the result back to the plug-in's own KFMCleanUp instead of freeing it in the test.
    void operator()(PluginResult* result) const { plugin().cleanUp(result); }
};
using Result = std::unique_ptr<PluginResult, ResultDeleter>;

} // namespace

TEST(VaroreFileTest, NoPlugInNeedsTheImageLibrary) {
    ASSERT_TRUE(fs::exists(varorePath()));
    int checked = 0;
    // A missing folder is skipped. The final count still requires at least two .kfp files across
    // both folders.
    for (const fs::path& folder : {fs::path(KFM_PLUGIN_DIR), fs::path(KFM_TEST_PLUGIN_DIR)}) {
        if (!fs::exists(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".kfp")
                continue;
            const std::vector<std::string> needed = neededLibraries(entry.path());
            for (const std::string& library : needed) {
                EXPECT_EQ(library.find("libBitra5"), std::string::npos) << entry.path();
                EXPECT_EQ(library.find("KFM5"), std::string::npos) << entry.path();
            }
            if (entry.path().filename() == "Varore.kfp") {
                // It is a real shared object with needs of its own (Qt, the platform layer).
                EXPECT_FALSE(needed.empty());
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 1);
}

TEST(VaroreFileTest, ExportsTheEntryPointsAndTheMachine) {
    Varore& v = plugin();
    ASSERT_NE(v.handle, nullptr) << dlerror();
    for (const char* name :
         {"KFMGetPluginInterface", "KFMRunPlugin", "KFMGetPluginInfo", "KFMCleanUp",
          "CreateMachine", "DeleteMachine", "GetInfo", "DeleteInfo"})
        EXPECT_NE(v.symbol(name), nullptr) << name;
    // Its helpers stay inside it.
    EXPECT_EQ(v.symbol("AllocPluginFrame"), nullptr);

    // A null table must be refused with 0 before a real table is filled.
    EXPECT_EQ(v.getInterface(nullptr), 0);
    PluginInterface table{};
    ASSERT_EQ(v.getInterface(&table), 1);
    EXPECT_EQ(table.size, 24);
    EXPECT_EQ(table.version, 1);
    // The table's function pointers must be the very addresses that dlsym returned for the
    // exports.
    EXPECT_EQ(table.pfnRunPlugin, v.run);
    EXPECT_EQ(table.pfnCleanUp, v.cleanUp);
    EXPECT_EQ(table.pfnGetPluginInfo, v.getInfo);
    EXPECT_EQ(table.pfnGetPluginInterface, v.getInterface);

    EXPECT_EQ(v.getInfo(nullptr), 0);
    PluginInfo info{};
    // Set to a nonzero value first so that the check below proves KFMGetPluginInfo clears the
    // field rather than leaving it as found.
    info.reserved3 = 77;
    ASSERT_EQ(v.getInfo(&info), 1);
    EXPECT_EQ(info.version, 1);
    EXPECT_STREQ(info.name, "Chvění");
    EXPECT_STREQ(info.category, "Efekty");
    EXPECT_STREQ(info.author, "Keldo software");
    EXPECT_EQ(info.minSelectedFrames, 1);
    EXPECT_EQ(info.reserved1, 0);
    EXPECT_EQ(info.reserved3, 0);

    EXPECT_EQ(v.cleanUp(nullptr), 1);
    // A zeroed header with a count but a null frame array. KFMCleanUp must accept it and release
    // just the header.
    auto* bare = static_cast<PluginResult*>(std::calloc(1, sizeof(PluginResult)));
    bare->count = 3;
    EXPECT_EQ(v.cleanUp(bare), 1) << "a null frame array frees only the header";
}

TEST(VaroreFileTest, FindsItsOwnCzechTextsThroughItsModule) {
    // Starting from the address of an exported function yields the plug-in's own module, so its
    // texts are read from it and not from the host.
    HMODULE own = kfm::resources::moduleOfAddress(plugin().symbol("KFMRunPlugin"));
    EXPECT_EQ(kfm::resources::codePageOf(own), 1250);
    EXPECT_EQ(kfm::ui::LibraryText(own, 1), QString::fromUtf8("Chvění"));
    EXPECT_EQ(kfm::ui::LibraryText(own, 2), QString::fromUtf8("Počítám rámec %d z %d"));
    EXPECT_EQ(kfm::ui::LibraryText(own, 3), QString::fromUtf8("Připraven"));
}

TEST(VaroreFileTest, TheMachineExports) {
    // Called through the exports' own types: a call through any other function type is
    // undefined, and the sanitizers stop at it.
    auto getInfo = reinterpret_cast<decltype(&GetInfo)>(plugin().symbol("GetInfo"));
    auto deleteInfo = reinterpret_cast<decltype(&DeleteInfo)>(plugin().symbol("DeleteInfo"));
    auto create = reinterpret_cast<decltype(&CreateMachine)>(plugin().symbol("CreateMachine"));
    auto destroy = reinterpret_cast<decltype(&DeleteMachine)>(plugin().symbol("DeleteMachine"));
    ASSERT_TRUE(getInfo && deleteInfo && create && destroy);
    ShiverInfo* info = getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, 1);
    EXPECT_STREQ(info->name, "Varore");
    deleteInfo(info);
    deleteInfo(nullptr);
    // Zero, lopsided and negative sizes are each expected to give a machine that can then be
    // deleted.
    for (const auto& size : {std::pair{0, 0}, std::pair{5000, 3}, std::pair{-4, 2048}}) {
        void* machine = create(size.first, size.second);
        EXPECT_NE(machine, nullptr);
        destroy(machine);
    }
    destroy(nullptr);
}

TEST(VaroreRunTest, NoFrameReturnsNullWithoutADialog) {
    kfm::shiver::test::SourceFrame source(8, 8, false);
    // Copies the input so that count can be set to 0 without touching the source.
    PluginRunInput input = *source.input();
    input.count = 0;
    bool dialogShown = false;
    QTimer watch;
    // Every 10 ms, any modal dialog that appears is recorded and rejected, so a wrong dialog fails
    // the check below instead of hanging the test.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    watch.start(10);
    EXPECT_EQ(plugin().run(&input, nullptr), nullptr);
    EXPECT_EQ(plugin().run(nullptr, nullptr), nullptr);
    EXPECT_FALSE(dialogShown);
}

TEST(VaroreRunTest, TheDialogRefusesOutOfRangeEntriesAndPlaysItsPreview) {
    kfm::shiver::test::SourceFrame source(300, 200, true);
    QStringList counters;
    QString title, status, differencesText;
    bool differencesInside = false;
    QStringList types;
    std::vector<int> refused;
    // The lambda captures locals by reference. This is valid because the run below, inside this
    // scope, is the call that shows the dialog and fires the timer.
    answerDialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* type = control<QComboBox>(dialog, 14017);
        for (int i = 0; type && i < type->count(); ++i)
            types << type->itemText(i);
        auto* differences = control<QCheckBox>(dialog, 14022);
        if (differences) {
            differencesText = differences->text();
            // Maps the checkbox's top-left corner into dialog coordinates, so the whole box can be
            // tested against the dialog's rectangle.
            const QRect inDialog(differences->mapTo(&dialog, QPoint(0, 0)), differences->size());
            differencesInside = dialog.rect().contains(inDialog);
        }
        // Typed values beyond a field's range are refused: the field keeps a value in range.
        const struct {
            int id;
            const char* typed;
        } entries[] = {
            {14013, "300"}, {14015, "0"}, {14002, "40000"}, {14004, "-2000"}, {14019, "5"}};
        for (const auto& e : entries) {
            auto* spin = control<QSpinBox>(dialog, e.id);
            auto* edit = spin ? spin->findChild<QLineEdit*>() : nullptr;
            if (!edit)
                continue;
            edit->selectAll();
            QTest::keyClicks(edit, e.typed);
            spin->interpretText();
            QTest::keyClick(edit, Qt::Key_Tab);
            // The bool is stored as 1 or 0. It is 1 when the spin box kept a value in range and
            // does not show the text that was typed.
            refused.push_back(spin->value() >= spin->minimum() &&
                              spin->value() <= spin->maximum() && spin->text() != e.typed);
        }
        // After the refused entries, valid values are set. With 3 in 14013, the preview counts
        // "01/03" to "03/03".
        setNumber(dialog, 14013, 3);
        setNumber(dialog, 14015, 2);
        setNumber(dialog, 14002, 3);
        setNumber(dialog, 14004, -100);
        // A tick of (600 / 3) x 10 ms: two seconds between pictures.
        setNumber(dialog, 14019, 600);
        QTest::mouseClick(control<QPushButton>(dialog, 14012), Qt::LeftButton);
        auto* preview = control<QWidget>(dialog, 14000);
        if (previewReady(dialog)) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return preview->accessibleName() == "01/03"; }, 60000));
            status = control<QLabel>(dialog, 14018)->text();
            dialog.grab().save(QString::fromStdString(artifact("varore-dialog.png")));
            // Each shot waits for the counter to change from the one before. Starting at 01/03,
            // this yields 02/03, 03/03 and then 01/03 again.
            for (int shot = 0; shot < 3; ++shot) {
                const QString before = preview->accessibleName();
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return preview->accessibleName() != before; }, 60000));
                counters << preview->accessibleName();
                preview->grab().save(QString::fromStdString(
                    artifact("varore-preview-" + std::to_string(shot + 1) + ".png")));
            }
        }
        // Rejecting makes the blocked run below return null.
        dialog.reject();
    });
    EXPECT_EQ(plugin().run(source.input(), nullptr), nullptr) << "Cancel returns nothing";
    EXPECT_EQ(title, QString::fromUtf8("Chvění"));
    EXPECT_EQ(types.size(), 9);
    EXPECT_EQ(types.value(0), QString::fromUtf8("Buněčná struktura 1"));
    EXPECT_EQ(types.value(8), QString::fromUtf8("Absolut Perlin"));
    EXPECT_EQ(differencesText, "Return differences only");
    EXPECT_TRUE(differencesInside);
    EXPECT_EQ(refused, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(status, QString::fromUtf8("Připraven"));
    // The pictures follow each other and wrap after the last.
    EXPECT_EQ(counters, (QStringList{"02/03", "03/03", "01/03"}));
}

TEST(VaroreRunTest, OkReturnsTheFramesAndEscDuringTheGenerationNone) {
    kfm::shiver::test::SourceFrame source(64, 48, true);
    // Each call queues one answer, so a separate accept must come before each run.
    const auto accept = [](int frames) {
        answerDialog([frames](QDialog& dialog) {
            setNumber(dialog, 14013, frames);
            // OK while the preview may still be computed.
            QTest::mouseClick(control<QPushButton>(dialog, 14012), Qt::LeftButton);
            dialog.accept();
        });
    };
    // The progress callback is a captureless lambda so that it converts to a plain function
    // pointer, and it can reach only static storage. Hence steps and escTarget are static.
    static std::vector<int> steps;
    static QObject* escTarget = nullptr;
    QObject target;
    escTarget = &target;
    PluginRunContext context{kPluginRunContextSize, 0, [](int, int current, int total) {
                                 steps.push_back(current * 100 + total);
                             }};
    accept(5);
    Result frames(plugin().run(source.input(), &context));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->count, 5);
    // Traced from current * 100 + total with total 5 and current 0 to 4: 0*100+5 = 5, then 105,
    // 205, 305 and 405.
    EXPECT_EQ(steps, (std::vector<int>{5, 105, 205, 305, 405}));
    for (int j = 0; j < frames->count; ++j) {
        EXPECT_EQ(frames->frames[j].transparentIndex, 0);
        EXPECT_EQ(frames->frames[j].delay, 20);
    }

    // Esc pressed while frame 3 is made: the pump that follows delivers it.
    PluginRunContext escaping{
        kPluginRunContextSize, 0, [](int, int current, int) {
            // current is zero-based, so 2 is the third frame. The Esc event is posted to target,
            // which lives until the end of this test.
            if (current == 2)
                QCoreApplication::postEvent(
                    escTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }};
    accept(6);
    // This context has no recording callback, so steps is left as checked above.
    EXPECT_EQ(plugin().run(source.input(), &escaping), nullptr);
}

// A machine's render shows the first frame it makes at (0, 0) of the host's main window: the
// same frame the run entry makes of the machine's grey picture, pixel for pixel.
TEST(VaroreMachineTest, RenderShowsTheFirstFrameOnTheHostsMainWindow) {
    auto create = reinterpret_cast<decltype(&CreateMachine)>(plugin().symbol("CreateMachine"));
    auto destroy = reinterpret_cast<decltype(&DeleteMachine)>(plugin().symbol("DeleteMachine"));
    ASSERT_TRUE(create && destroy);
    QMainWindow host;
    host.setCentralWidget(new QWidget);
    host.resize(240, 180);
    host.show();

    constexpr int kWidth = 48;
    constexpr int kHeight = 36;
    // The machine is used through its class for Picture and Render, not only as an opaque pointer.
    auto* machine = static_cast<kfm::shiver::CShiverMachine*>(create(kWidth, kHeight));
    ASSERT_NE(machine, nullptr);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The same grey goes into the machine's picture and into the run input's rows. For
            // example, x = 47, y = 35 gives (235 + 245) & 255 = 224.
            const auto grey = static_cast<std::uint8_t>((x * 5 + y * 7) & 255);
            machine->Picture().set(x, y, grey);
            rows[static_cast<std::size_t>(kWidth) * y + x] = grey;
        }
    PALETTEENTRY greys[256];
    for (int i = 0; i < 256; ++i)
        greys[i] =
            PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    PluginFrame frame{};
    // Eight bits a pixel, so each row takes kWidth bytes, and rows is filled with exactly that
    // stride.
    frame.image = BITMAP{0, kWidth, kHeight, kWidth, 1, 8, rows.data()};
    frame.palette = greys;
    frame.transparentIndex = -1;
    frame.delay = 100;
    // One frame of the same grey picture, used to make the frames the render is compared with.
    PluginRunInput input{kWidth, kHeight, 0, 1, &frame, nullptr};

    const auto acceptThreeFrames = [] {
        answerDialog([](QDialog& dialog) {
            setNumber(dialog, 14013, 3);
            QTest::mouseClick(control<QPushButton>(dialog, 14012), Qt::LeftButton);
            dialog.accept();
        });
    };
    // The run and the render each open a dialog, so each needs its own queued answer with three
    // frames.
    acceptThreeFrames();
    Result expected(plugin().run(&input, nullptr));
    ASSERT_NE(expected, nullptr);
    acceptThreeFrames();
    // Render returns the number of frames made, here the three set in the dialog.
    EXPECT_EQ(machine->Render(), 3);

    auto* view = host.findChild<QWidget*>(QStringLiteral("shiverMachineFrame"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(0, 0, kWidth, kHeight));
    const QImage shot = host.grab().toImage();
    shot.save(QString::fromStdString(artifact("varore-machine-frame.png")));
    const PluginFrame& first = expected->frames[0];
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Each screenshot pixel must match the palette colour of the same pixel in the run's
            // first frame, so the comparison covers both indices and palette.
            const PALETTEENTRY& entry = first.palette[kfm::shiver::test::framePixel(first, x, y)];
            if (shot.pixel(x, y) != qRgb(entry.peRed, entry.peGreen, entry.peBlue))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    // Beside the frame the window shows its own contents.
    EXPECT_NE(shot.pixel(kWidth + 10, kHeight + 10), qRgb(0, 0, 0));

    // A cancelled render draws nothing new and makes no frame.
    answerDialog([](QDialog& dialog) { dialog.reject(); });
    // A rejected dialog makes Render return 0. The machine is deleted only at the end, after both
    // renders.
    EXPECT_EQ(machine->Render(), 0);
    destroy(machine);
}
