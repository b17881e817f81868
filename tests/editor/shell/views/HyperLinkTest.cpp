// The link control driven offscreen: its colours by style and state, the style masks, opening by
// click, press and Space through a replaced opener, the failure message when the desktop's
// helper fails (a mail address's names the mail program), and its sizing.

#include "HyperLink.h"
#include "Kfm5ResourceIds.h"
#include "MessageShell.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "ViewTestSupport.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kfm::ui;

// Replaces the desktop's opener, the beep and the message boxes for one test.
class HyperLinkTest : public ::testing::Test {
protected:
    // The replaced opener records each address and returns openerWorks, which is read at every
    // call. That lets a test decide whether an open succeeds. MessageShell records each message
    // box and answers IDOK.
    void SetUp() override {
        kfm::shell::setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return openerWorks;
        });
        kfm::shell::setBeepHandler([this](UINT kind) { beeps.push_back(kind); });
        setShellServices(&shell);
    }
    void TearDown() override {
        // The hooks are cleared here because their lambdas capture this. A hook left in place
        // would call into a fixture that has gone.
        setShellServices(nullptr);
        kfm::shell::setUrlOpener({});
        kfm::shell::setBeepHandler({});
    }

    bool openerWorks = true;
    std::vector<std::string> opened;
    std::vector<UINT> beeps;
    kfm::test::MessageShell shell;
};

// Precedence, as the cases show: with StyleHoverColour, hot wins over everything. Otherwise armed
// wins unless StyleNoArmedColour is set, then visited, then normal. For example, hover style with
// hot, armed and visited all true gives HoverColour. Armed and not visited under
// StyleNoArmedColour gives NormalColour.
TEST(HyperLinkColours, StyleAndStateChooseTheColour) {
    using L = CHyperLink;
    struct Case {
        DWORD style;
        bool hot, armed, visited;
        COLORREF colour;
    };
    const Case cases[] = {
        {L::DefaultStyle, false, false, false, L::NormalColour},
        {L::DefaultStyle, false, false, true, L::VisitedColour},
        {L::DefaultStyle, false, true, true, L::ArmedColour},
        {L::DefaultStyle, true, false, false, L::NormalColour}, // no hover colour without style 2
        {L::DefaultStyle | L::StyleHoverColour, true, true, true, L::HoverColour},
        {L::DefaultStyle | L::StyleHoverColour, false, true, false, L::ArmedColour},
        {L::DefaultStyle | L::StyleNoArmedColour, false, true, true, L::VisitedColour},
        {L::DefaultStyle | L::StyleNoArmedColour, false, true, false, L::NormalColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::ColourFor(c.style, c.hot, c.armed, c.visited), c.colour)
            << "style " << c.style << " hot " << c.hot << " armed " << c.armed << " visited "
            << c.visited;
    EXPECT_EQ(L::NormalColour, RGB(0, 0, 255));
    EXPECT_EQ(L::HoverColour, RGB(255, 0, 0));
}

TEST(HyperLinkStyle, OverlappingMasksChangeNothing) {
    CHyperLink link(QStringLiteral("Web"));
    // The first argument of SetLinkStyle is the mask of bits to clear and the second the bits to
    // set. Clearing StyleUnderline turns 21 into 20, so StyleUnderline is the 1 bit of the
    // default.
    EXPECT_EQ(link.GetLinkStyle(), 21u);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    // A bit that is both cleared and set makes the call return 0 and change nothing, not even the
    // other bit in the clear mask.
    EXPECT_EQ(link.SetLinkStyle(CHyperLink::StyleUnderline | 2, CHyperLink::StyleUnderline), 0);
    EXPECT_EQ(link.GetLinkStyle(), 21u);

    // A real change returns 1 and updates the font and cursor with the bits.
    EXPECT_EQ(link.SetLinkStyle(CHyperLink::StyleUnderline, CHyperLink::StyleNoHandCursor), 1);
    EXPECT_EQ(link.GetLinkStyle(), 20u | CHyperLink::StyleNoHandCursor);
    EXPECT_FALSE(link.font().underline()) << "the font follows the underline bit";
    EXPECT_NE(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST(HyperLinkGeometry, TheWindowFitsItsTextByAlignment) {
    // Worked from the cases: the 104x44 window around a 100x40 client gives a border of 2. A 30x12
    // text needs 34x16. Right-aligned, x is 10+104-34=80. Centred, x is 10+(104-34)/2=45.
    // Vertically centred, y is 20+(44-16)/2=34.
    const QRect window(10, 20, 104, 44); // a border of 2 pixels each side
    const QSize client(100, 40);
    const QSize text(30, 12);
    struct Case {
        Qt::Alignment alignment;
        QRect expected;
    };
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, QRect(10, 20, 34, 16)},
        {Qt::AlignRight | Qt::AlignTop, QRect(80, 20, 34, 16)},
        {Qt::AlignHCenter | Qt::AlignTop, QRect(45, 20, 34, 16)},
        {Qt::AlignLeft | Qt::AlignVCenter, QRect(10, 34, 34, 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHyperLink::RectForText(window, client, text, c.alignment), c.expected)
            << static_cast<int>(c.alignment);

    QWidget parent;
    parent.resize(300, 100);
    // With a parent and a URL, the link ends the size of its single-line text. It keeps its
    // top-left corner, and the URL becomes its tool tip.
    CHyperLink link(QStringLiteral("A link to size"), &parent);
    link.setGeometry(5, 5, 250, 60);
    link.SetUrl(QStringLiteral("https://www.keldo.example/"));
    EXPECT_EQ(link.size(), QFontMetrics(link.font()).size(Qt::TextSingleLine, link.text()));
    EXPECT_EQ(link.pos(), QPoint(5, 5));
    EXPECT_EQ(link.toolTip(), QStringLiteral("https://www.keldo.example/"));
}

TEST_F(HyperLinkTest, AClickOpensTheUrlOnRelease) {
    QWidget parent;
    CHyperLink link(QStringLiteral("Our web page"), &parent);
    link.SetUrl(QStringLiteral("https://www.keldo.example/"));
    parent.show();
    // The window must be active for the click to give the link focus.
    QApplication::setActiveWindow(&parent);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(2, 2));
    // Pressing arms the link and gives it the focus and the armed colour; the open waits for the
    // release.
    EXPECT_TRUE(opened.empty()) << "a press alone opens nothing without style 8";
    EXPECT_TRUE(link.IsArmed());
    EXPECT_TRUE(link.hasFocus()) << "style 16 takes the focus on a click";
    EXPECT_EQ(link.CurrentColour(), CHyperLink::ArmedColour);
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(opened, std::vector<std::string>{"https://www.keldo.example/"});
    EXPECT_TRUE(link.IsVisited());
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(shell.texts.empty());

    // Losing the focus disarms the link. Being visited now, it shows the visited colour.
    link.clearFocus();
    EXPECT_FALSE(link.IsArmed());
    EXPECT_EQ(link.CurrentColour(), CHyperLink::VisitedColour);
}

TEST_F(HyperLinkTest, WithStyle8ThePressOpensAndTheReleaseDoesNothingMore) {
    QWidget parent;
    CHyperLink link(QStringLiteral("Press me"), &parent);
    parent.show();
    // StyleOpenOnPress moves the open to the press, and the release that follows adds none.
    ASSERT_EQ(link.SetLinkStyle(0, CHyperLink::StyleOpenOnPress), 1);
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened.size(), 1u);
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), "Press me") << "a link without a URL opens its text";
}

TEST_F(HyperLinkTest, SpaceOpensTheFocusedLink) {
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    // Made without a parent; the layout reparents it into parent, which deletes it.
    auto* link = new CHyperLink(QStringLiteral("Keys"));
    layout->addWidget(link);
    link->SetUrl(QStringLiteral("https://www.keldo.example/keys"));
    parent.show();
    QApplication::setActiveWindow(&parent);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    link->setFocus();
    // Only Space opens; other keys are ignored.
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_TRUE(opened.empty());
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.keldo.example/keys"});
}

// A mail address says that no mail program took it, any other address no web browser.
TEST_F(HyperLinkTest, AFailingOpenerBeepsSaysSoAndLeavesTheLinkUnvisited) {
    // Each case gets fresh records and a fresh link, so each expects exactly one open, one beep
    // and one message.
    openerWorks = false;
    const struct {
        const char* url;
        UINT message;
    } cases[] = {
        {"https://www.keldo.example/", kfm5res::IDS_LINK_OPEN_FAILED},
        {"Nowhere", kfm5res::IDS_LINK_OPEN_FAILED},
        {"mailto:flimmer@keldo.example", kfm5res::IDS_MAIL_LINK_OPEN_FAILED},
        {"MAILTO:flimmer@keldo.example", kfm5res::IDS_MAIL_LINK_OPEN_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        beeps.clear();
        shell.texts.clear();
        shell.flags.clear();
        QWidget parent;
        CHyperLink link(QStringLiteral("Write to us"), &parent);
        // "MAILTO:" in capitals still counts as a mail address.
        link.SetUrl(QString::fromLatin1(c.url));
        parent.show();
        link.OpenLink(true);
        EXPECT_EQ(opened.size(), 1u);
        // The beep uses MB_ICONEXCLAMATION, and the message box flags are compared with
        // MB_ICONEXCLAMATION_.
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        ASSERT_EQ(shell.texts.size(), 1u);
        EXPECT_EQ(shell.texts.front(), ResourceText(c.message));
        EXPECT_FALSE(shell.texts.front().empty());
        EXPECT_EQ(shell.flags.front(), MB_ICONEXCLAMATION_);
        // A failed open neither marks the link visited nor changes its colour from normal.
        EXPECT_FALSE(link.IsVisited());
        EXPECT_EQ(link.CurrentColour(), CHyperLink::NormalColour);
    }
    // The mail failure's own text names the mail program and never a browser.
    const std::string mailText = ResourceText(kfm5res::IDS_MAIL_LINK_OPEN_FAILED);
    EXPECT_NE(mailText.find("mail program"), std::string::npos) << mailText;
    EXPECT_EQ(mailText.find("browser"), std::string::npos) << mailText;
}

// The desktop's own opener: an "xdg-open" of the test's on PATH that ends as the helper does with
// and without a program for the address. The answer comes once the helper has ended.
TEST_F(HyperLinkTest, TheDesktopHelpersExitStatusDecidesWhetherTheLinkOpened) {
    // Clearing the opener brings back the desktop's own. Putting the test's folder first on PATH
    // makes its xdg-open the one found.
    kfm::shell::setUrlOpener({});
    kfm::test::TempDir bin;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + savedPath);
    const std::string helper = bin.file("xdg-open");
    const struct {
        const char* what;
        int status;
        bool opened;
    } cases[] = {{"no browser", 3, false}, {"a browser took it", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The stream closes at the end of this block, so the script is complete on disk before
            // it is made executable and run.
            std::ofstream script(helper);
            script << "#!/bin/sh\nexit " << c.status << "\n";
        }
        // Owner read, write and execute. The script does nothing but exit with the case's status.
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        beeps.clear();
        shell.texts.clear();
        QWidget parent;
        CHyperLink link(QStringLiteral("Our web page"), &parent);
        link.SetUrl(QStringLiteral("https://www.keldo.example/"));
        parent.show();
        link.OpenLink(true);
        // The result arrives only after the helper process ends, through the event loop. The link
        // is either marked visited or beeps.
        ASSERT_TRUE(kfm::test::WaitFor([&] { return link.IsVisited() || !beeps.empty(); }));
        EXPECT_EQ(link.IsVisited(), c.opened);
        EXPECT_EQ(beeps.size(), c.opened ? 0u : 1u);
        EXPECT_EQ(shell.texts,
                  c.opened ? std::vector<std::string>{}
                           : std::vector<std::string>{ResourceText(kfm5res::IDS_LINK_OPEN_FAILED)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the helper's record
    }
    // No helper at all.
    qputenv("PATH", QByteArray::fromStdString(bin.file("none")));
    // PATH now names only a path that does not exist, so no helper can start at all; the failure
    // still beeps and the link stays unvisited.
    beeps.clear();
    QWidget parent;
    CHyperLink link(QStringLiteral("Nowhere"), &parent);
    link.OpenLink(true);
    EXPECT_TRUE(kfm::test::WaitFor([&] { return !beeps.empty(); }));
    EXPECT_FALSE(link.IsVisited());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("PATH", savedPath);
}

TEST_F(HyperLinkTest, ThePointerMakesItHotWithTheHoverColour) {
    QWidget parent;
    parent.resize(200, 60);
    CHyperLink link(QStringLiteral("Hover"), &parent);
    link.move(10, 10);
    ASSERT_EQ(link.SetLinkStyle(0, CHyperLink::StyleHoverColour), 1);
    parent.show();
    // Entering and leaving reach the link as events, so hotness is waited for, not read at once.
    QTest::mouseMove(&link, QPoint(2, 2));
    EXPECT_TRUE(kfm::test::WaitFor([&] { return link.IsHot(); }));
    EXPECT_EQ(link.CurrentColour(), CHyperLink::HoverColour);
    QTest::mouseMove(&parent, QPoint(150, 50));
    EXPECT_TRUE(kfm::test::WaitFor([&] { return !link.IsHot(); }));
    // The grab is kept as an artifact to look at; nothing is compared against it.
    QPixmap shot = parent.grab();
    shot.save(kfm::test::ArtifactPath("hyperlink.png"));
}

} // namespace
