// The data rules on the shipped files and on broken copies of them: the generators
// rerun into a fresh folder give the shipped bytes, every shipped picture, mesh and the
// object pass, and each picture rule catches the file that breaks it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_rules.h"
#include "indexed_picture.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty vector. The empty check on the regenerated files
// catches that case.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ContentCheck, GeneratorsRebuildTheShippedFilesByteForByte) {
    // The generator programs are looked for in the same folder as the intro executable.
    const fs::path tools = fs::path(INTRO_EXE).parent_path();
    // The process id in the folder name keeps test runs going side by side from sharing one output
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("regenerated-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* generator : {"make_pictures", "make_meshes"}) {
        const std::string command = (tools / generator).string() + " " + folder.string();
        // system returns 0 only when the shell ran the generator and it exited with 0. The assert
        // stops the test at the first generator that fails.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    int compared = 0;
    // The five pictures and three objects that the two generators write.
    for (const char* name : {"texture1.dat", "texture2.dat", "texture3.dat", "texture4.dat",
                             "texture5.dat", "obj1.dat", "obj2.dat", "obj3.dat"}) {
        const std::vector<uint8_t> fresh = ReadFile(folder / name);
        EXPECT_FALSE(fresh.empty()) << name;
        // Byte-for-byte comparison against the copy in the source tree's assets folder.
        EXPECT_TRUE(fresh == ReadFile(fs::path(INTRO_SOURCE_DIR) / "assets" / name)) << name;
        ++compared;
    }
    // The counter confirms that the loop went through all eight names.
    EXPECT_EQ(compared, 8);
    fs::remove_all(folder);
}

TEST(ContentCheck, ShippedFilesPass) {
    const std::vector<Verdict> verdicts =
        CheckDataFolder(std::string(INTRO_SOURCE_DIR) + "/assets");
    int checked = 0;
    for (const Verdict& verdict : verdicts) {
        // The song may be absent from the assets folder. Only a verdict on it whose sole problem
        // is "missing" is skipped; any other problem with the song still fails the test.
        const bool songNotShippedYet = verdict.file == "vurider.s3m" &&
                                       verdict.problems == std::vector<std::string>{"missing"};
        if (songNotShippedYet) {
            continue;
        }
        ++checked;
        std::string problems;
        for (const std::string& problem : verdict.problems) {
            problems += problem + "; ";
        }
        EXPECT_TRUE(verdict.Passed()) << verdict.file << ": " << problems;
    }
    // At least eight files must have been judged, not counting a skipped song.
    EXPECT_GE(checked, 8);
}

// A small picture of the given height filled with one colour index.
IndexedPicture Plain(int height, uint8_t index) {
    // Rows are 320 pixels wide, so a picture of height h holds 320 * h indices. Colours keep their
    // default values.
    IndexedPicture picture;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(320 * height), index);
    return picture;
}

TEST(ContentCheck, EachPictureRuleCatchesItsBreak) {
    struct Case {
        const char* rule;
        const char* file;
        IndexedPicture picture;
        bool passes;
    };
    IndexedPicture title = MakeTitlePicture();
    IndexedPicture titleWithGrey = title;
    // Pixel 1000 is row 3, column 40. It is set to index 254, a colour the title must not use.
    titleWithGrey.pixels[1000] = 254;
    IndexedPicture titleGreyZero = title;
    // A nonzero first colour byte means colour 0 is no longer black.
    titleGreyZero.colours[0] = 40;
    IndexedPicture font = MakeFontPicture();
    IndexedPicture fontStray = font;
    // Row 5, column 40 gets index 17, a colour that does not belong in the font rows.
    fontStray.pixels[5 * 320 + 40] = 17;
    IndexedPicture fontNoA = font;
    // Clears the 11 x 29 block at the top left, the block this case treats as the glyph of the
    // letter A.
    for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 11; ++x) {
            fontNoA.pixels[static_cast<size_t>(y * 320 + x)] = 0;
        }
    }
    IndexedPicture steep = Plain(200, 0);
    // Pixel 640 is row 2, column 0. A height of 40 there, with 0 all around it, forms the cliff.
    steep.pixels[640] = 40;
    Case cases[] = {
        {"the title as drawn", "texture5.dat", title, true},
        {"title using a text grey", "texture5.dat", titleWithGrey, false},
        {"title colour 0 not black", "texture5.dat", titleGreyZero, false},
        {"the font as drawn", "texture2.dat", font, true},
        {"a stray colour in the font rows", "texture2.dat", fontStray, false},
        {"a letter without a glyph", "texture2.dat", fontNoA, false},
        {"font picture shorter than 50 rows", "texture2.dat", Plain(40, 0), false},
        {"relief above 48", "texture1.dat", Plain(200, 60), false},
        {"relief with a cliff", "texture1.dat", steep, false},
        {"flat centre of the reflection picture", "texture3.dat", Plain(200, 0), false},
        {"short background", "texture4.dat", Plain(150, 3), false},
    };
    for (const Case& c : cases) {
        // Each picture is encoded as a GIF and checked under a shipped file name, because the
        // rules that apply depend on which file is being checked.
        EXPECT_EQ(CheckPicture(c.file, EncodeGif(c.picture)).Passed(), c.passes) << c.rule;
    }
    // Layout: an interlaced file and a local colour table are refused.
    std::vector<uint8_t> interlaced = EncodeGif(title);
    // By the GIF layout, 13 bytes of header and screen descriptor plus a 768-byte global table of
    // 256 colours lead to the image descriptor. Its byte 9 is the packed field, and 0x40 is its
    // interlace flag.
    interlaced[13 + 768 + 9] |= 0x40;
    EXPECT_FALSE(CheckPicture("texture5.dat", interlaced).Passed());
}

} // namespace
