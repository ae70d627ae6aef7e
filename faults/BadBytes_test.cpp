// Bytes no controller should send (zeros, bytes that start no character, Shift JIS lead bytes
// cut off at the end of a chunk) through the receive and display steps: nothing crashes, and
// nothing that follows a bad byte is lost.
//
// Chunk boundaries are made by sending each piece only when the one before has been handed over.
// The reply timer is never let fire here: the hand-overs are delivered alone and the display step
// is called directly, so each gathering is exactly the pieces sent for it.
#include "platform/core/CodePage.h"
#include "testkit/WindowFault.h"

#include <QCoreApplication>

#include <algorithm>
#include <random>

using namespace std::chrono_literals;

namespace {

const std::string kBad = "\xEF\xBF\xBD"; // U+FFFD

std::string WithoutZeros(std::string bytes) {
    std::erase(bytes, '\0');
    return bytes;
}

struct BadBytes : WindowFault {
    void SetUp() override {
        WindowFault::SetUp();
        MakeWindow();
        Start();
    }

    // Delivers hand-overs from the watcher without running timers, until the gathered text is
    // `expected`.
    bool Gathered(const std::string& expected) {
        return Eventually([&] {
            QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
            return form->ReceivedText == expected;
        });
    }

    // Sends the pieces as separate chunks and shows them as one gathering; the reply box's text.
    std::string Show(const std::vector<std::string>& pieces, bool eachAlone = true) {
        std::string gathered;
        for (const std::string& piece : pieces) {
            line.Send(piece);
            gathered += WithoutZeros(piece);
            if (eachAlone && !piece.empty() && !Gathered(gathered))
                ADD_FAILURE() << "the receive step lost or changed bytes";
        }
        if (!Gathered(gathered))
            ADD_FAILURE() << "the receive step lost or changed bytes";
        form->Button3Click();
        return form->Edit2->text().toStdString();
    }
};

struct Gathering {
    std::vector<std::string> pieces;
    std::string shown; // UTF-8
};

struct Case {
    const char* name;
    std::vector<Gathering> gatherings;
};

const Case kCases[] = {
    {"lead byte at a chunk end, trail byte in the next", {{{"\x83", "\x41#"}, "ア#"}}},
    {"trail byte after a zero that ends a chunk",
     {{{"12\x83", std::string("\0", 1), "\x41#"}, "12ア#"}}},
    {"lone lead byte ends the reply", {{{"12\x83"}, "12" + kBad}}},
    {"lead byte before a byte no trail can be", {{{"\x83 AB#"}, kBad + " AB#"}}},
    {"bytes that start no character",
     {{{"\x80\xA0\xFD", "\xFE\xFFok#"}, kBad + kBad + kBad + kBad + kBad + "ok#"}}},
    {"character cut by the display", {{{"\x82"}, kBad}, {{"\xA0#"}, kBad + "#"}}},
    {"half-width katakana", {{{"\xB1", "\xDF"}, "ｱﾟ"}}},
    {"zeros only empty the reply box", {{{"old"}, "old"}, {{std::string("\0\0\0", 3)}, ""}}},
    {"zeros around every byte", {{{std::string("\0\x82\0\xA0\0#\0", 7)}, "あ#"}}},
};

} // namespace

TEST_F(BadBytes, CraftedCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const Gathering& g : c.gatherings)
            EXPECT_EQ(Show(g.pieces), g.shown);
    }
    EXPECT_TRUE(reports.empty());
}

// Random streams: zeros, bytes of 0x80-0xFF, lead bytes often last in a piece, in pieces of
// random size; some sent piece by piece, some all at once so the line splits them as it likes.
TEST_F(BadBytes, RandomStreamsLoseNothing) {
    std::mt19937 random(20240611);
    // At most 240 bytes a stream: all of it fits what the reply box is given to show.
    std::uniform_int_distribution<std::size_t> pieceSize(1, 24);
    std::uniform_int_distribution<int> pieceCount(2, 10);
    for (int stream = 0; stream < 40; ++stream) {
        SCOPED_TRACE("stream " + std::to_string(stream));
        std::vector<std::string> pieces(static_cast<std::size_t>(pieceCount(random)));
        std::string all;
        for (std::string& piece : pieces) {
            piece = FloodPiece(FloodBytes::Random, pieceSize(random), random);
            all += piece;
        }
        const std::string shown = Show(pieces, stream % 2 == 0);
        EXPECT_EQ(shown, FromAnsi(WithoutZeros(all)));
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(reports.empty());
}
