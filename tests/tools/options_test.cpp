/*
 * Feeds argument lists, without a program name, to parse_arguments() and checks the ParseResult it
 * returns. The outcome is checked before anything else: the options are read after a run, the
 * error text after a refusal. Accepted lines are compared field by field, while refused ones are
 * searched for a fragment of the message. File names are plain text here; no test creates the
 * files.
 */
#include "redact/options.h"

#include <gtest/gtest.h>

namespace qx_redact {
namespace {

ParseResult parse(std::vector<std::string> args) { return parse_arguments(args); }

TEST(RedactOptions, FullCommandLineIsRead) {
    // Mixes the two ways to give a value, "--to 90" and "--from=5", and the forms of a target: a
    // bare box, a box with a frame after '@', and one with an ID before ':'. So "7:5,6,7,8@9" is
    // target 7 with the box 5,6,7,8 at frame 9.
    const ParseResult r = parse({"in.mp4", "-o", "out.mp4", "--target", "10,20,30,40", "--target=1,2,3,4@50",
                                 "--target", "7:5,6,7,8@9", "--boxes", "b.csv",
                                 "--block", "12", "--from=5", "--to", "90", "--crf", "23", "--preset", "fast",
                                 "--tracks", "t.csv", "--preview", "p.png", "--no-audio", "--fail-secure",
                                 "--force", "-q"});
    ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
    const RedactOptions& o = r.options;
    EXPECT_EQ(o.input, "in.mp4");
    EXPECT_EQ(o.output, "out.mp4");
    ASSERT_EQ(o.targets.size(), 3u);
    EXPECT_EQ(o.targets[0].rect, (Rect{10, 20, 30, 40}));
    EXPECT_FALSE(o.targets[0].frame_given);
    // An ID of 0 means that none was given. It cannot be confused with a given one, since
    // "0:1,2,3,4" is refused among the bad command lines.
    EXPECT_EQ(o.targets[0].id, 0);
    EXPECT_EQ(o.targets[2].id, 7);
    EXPECT_EQ(o.targets[2].rect, (Rect{5, 6, 7, 8}));
    EXPECT_EQ(o.targets[2].frame, 9);
    EXPECT_EQ(o.boxes_path, "b.csv");
    EXPECT_EQ(o.targets[1].rect, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(o.targets[1].frame_given);
    EXPECT_EQ(o.targets[1].frame, 50);
    EXPECT_EQ(o.block, 12);
    EXPECT_EQ(o.from, 5);
    EXPECT_EQ(o.to, 90);
    EXPECT_EQ(o.crf, 23);
    EXPECT_EQ(o.preset, "fast");
    EXPECT_EQ(o.tracks_path, "t.csv");
    EXPECT_EQ(o.preview_path, "p.png");
    EXPECT_FALSE(o.keep_audio);
    EXPECT_TRUE(o.fail_secure);
    EXPECT_TRUE(o.force);
    EXPECT_TRUE(o.quiet);
}

TEST(RedactOptions, BoxesAloneSayWhatToCover) {
    const ParseResult r = parse({"in.mp4", "-o", "o.mp4", "--boxes", "mended.csv"});
    ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
    // A boxes file takes the place of --target: without either, the same line is refused with "no
    // --target".
    EXPECT_TRUE(r.options.targets.empty());
}

TEST(RedactOptions, DefaultsAndOrderFreedom) {
    // What follows "--" is no longer read as an option, so a file name may begin with a dash.
    const ParseResult r = parse({"--target", "0,0,8,8", "-o", "o.mkv", "--", "-odd-name.mp4"});
    ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
    EXPECT_EQ(r.options.input, "-odd-name.mp4");
    EXPECT_EQ(r.options.crf, 18);
    EXPECT_EQ(r.options.preset, "medium");
    EXPECT_EQ(r.options.block, 0);
    EXPECT_EQ(r.options.from, 0);
    // A value of -1 stands for no --to given; 0 could not, being a frame number itself.
    EXPECT_EQ(r.options.to, -1);
    EXPECT_TRUE(r.options.keep_audio);
    EXPECT_FALSE(r.options.force);
}

TEST(RedactOptions, PickNeedsNoOutputOrTarget) {
    const ParseResult r = parse({"--pick", "in.mp4", "--frame", "5"});
    ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
    EXPECT_TRUE(r.options.pick);
    EXPECT_EQ(r.options.pick_frame, 5);
    EXPECT_TRUE(r.options.output.empty());

    // With -o, --pick may be joined by targets and encoding options. Without -o, a --target or
    // --tracks beside it is refused, as the bad command lines show. The frame to pick on is 0
    // unless --frame says otherwise.
    const ParseResult run = parse({"in.mp4", "--pick", "-o", "o.mp4", "--target", "2:1,1,4,4@0", "--crf=20"});
    ASSERT_EQ(run.outcome, ParseOutcome::run) << run.error;
    EXPECT_EQ(run.options.pick_frame, 0);
    EXPECT_EQ(run.options.targets.size(), 1u);
    EXPECT_EQ(run.options.crf, 20);
}

TEST(RedactOptions, HelpAndVersionWinOverEverythingElse) {
    // The first argument that settles the outcome wins: --bogus is an error before --help is
    // reached, while "in.mp4 -h" gives help although the line has no output or target.
    EXPECT_EQ(parse({"--bogus", "--help"}).outcome, ParseOutcome::error);  // read left to right
    EXPECT_EQ(parse({"in.mp4", "-h"}).outcome, ParseOutcome::help);
    EXPECT_EQ(parse({"--version"}).outcome, ParseOutcome::version);
    EXPECT_NE(help_text().find("Exit codes"), std::string::npos);
    EXPECT_NE(help_text().find("padded by one pixel"), std::string::npos);
    EXPECT_EQ(version_text().rfind("qx-redact ", 0), 0u);
}

// One refused command line: name identifies it in a failure, and message_part is a fragment that
// the error must contain, so the rest of the wording is free to change.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* message_part;
};

TEST(RedactOptions, StylesAndBoxColoursAreRead) {
    // Each extra is added to a line that is valid by itself. The '#' is optional, hex digits and
    // names may be in either case, and #FF8000 reads as FF = 255, 80 = 128, 00 = 0. One case puts
    // --color before --style, so whether the two fit together can only be judged after the whole
    // line is read.
    const struct {
        std::vector<std::string> extra;
        CoverStyle style;
        BoxColor color;
    } cases[] = {
        {{}, CoverStyle::mosaic, {0, 0, 0}},
        {{"--style", "blur"}, CoverStyle::blur, {0, 0, 0}},
        {{"--style=box"}, CoverStyle::box, {0, 0, 0}},
        {{"--style", "box", "--color", "#FF8000"}, CoverStyle::box, {255, 128, 0}},
        {{"--style", "box", "--color", "00ff7f"}, CoverStyle::box, {0, 255, 127}},
        {{"--color", "White", "--style", "box"}, CoverStyle::box, {255, 255, 255}},
        {{"--style", "box", "--color", "grey"}, CoverStyle::box, {128, 128, 128}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ParseResult r = parse(args);
        ASSERT_EQ(r.outcome, ParseOutcome::run) << r.error;
        EXPECT_EQ(r.options.style, c.style);
        EXPECT_EQ(r.options.color.red, c.color.red);
        EXPECT_EQ(r.options.color.green, c.color.green);
        EXPECT_EQ(r.options.color.blue, c.color.blue);
    }
}

TEST(RedactOptions, BadCommandLinesSayWhatIsWrong) {
    // Most lines have a single flaw, so the message shows which check caught it. In "1:2:1,2,3,4"
    // the first colon ends the ID and "2:1" then fails as X. In "-1,2,3,4" the leading dash does
    // not turn the value into an option; it is refused as a negative X. A trailing space after the
    // last number spoils H. Limits are tried one step outside: 52 for --crf, whose top is 51.
    const std::vector<BadCase> cases = {
        {"nothing", {}, "no INPUT"},
        {"no output", {"in.mp4", "--target", "1,1,4,4"}, "no OUTPUT"},
        {"no target", {"in.mp4", "-o", "o.mp4"}, "no --target"},
        {"id zero", {"in.mp4", "-o", "o.mp4", "--target", "0:1,2,3,4"}, "the ID before ':'"},
        {"id text", {"in.mp4", "-o", "o.mp4", "--target", "a:1,2,3,4@5"}, "the ID before ':'"},
        {"two ids", {"in.mp4", "-o", "o.mp4", "--target", "1:2:1,2,3,4"}, "X and Y"},
        {"empty boxes", {"in.mp4", "-o", "o.mp4", "--boxes="}, "--boxes needs a file name"},
        {"two inputs", {"a.mp4", "b.mp4", "-o", "o.mp4", "--target", "1,1,4,4"}, "more than one INPUT"},
        {"unknown option", {"in.mp4", "--blur", "3"}, "unknown option '--blur'"},
        {"missing value", {"in.mp4", "-o"}, "needs a value"},
        {"three numbers", {"in.mp4", "-o", "o.mp4", "--target", "1,2,3"}, "four numbers"},
        {"five numbers", {"in.mp4", "-o", "o.mp4", "--target", "1,2,3,4,5"}, "four numbers"},
        {"zero width", {"in.mp4", "-o", "o.mp4", "--target", "1,2,0,4"}, "W and H"},
        {"negative x", {"in.mp4", "-o", "o.mp4", "--target", "-1,2,3,4"}, "X and Y"},
        {"bad frame", {"in.mp4", "-o", "o.mp4", "--target", "1,2,3,4@x"}, "after '@'"},
        {"trailing junk", {"in.mp4", "-o", "o.mp4", "--target", "1,2,3,4 "}, "W and H"},
        {"crf too high", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--crf", "52"}, "from 0 to 51"},
        {"block one", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--block", "1"}, "--block"},
        {"preset", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--preset", "quick -f null"}, "--preset"},
        {"to before from", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--from", "9", "--to", "3"}, "before"},
        {"flag with value", {"in.mp4", "--force=yes"}, "takes no value"},
        {"unknown style", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--style", "pixelate"}, "--style"},
        {"bad colour",
         {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--style", "box", "--color", "#12345"},
         "#RRGGBB"},
        {"colour without box", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--color", "white"}, "--style box"},
        {"frame without pick", {"in.mp4", "-o", "o.mp4", "--target", "1,1,4,4", "--frame", "3"}, "--frame goes with"},
        {"pick without input", {"--pick"}, "no INPUT"},
        {"negative pick frame", {"--pick", "in.mp4", "--frame", "-1"}, "--frame"},
        {"pick target without -o", {"--pick", "in.mp4", "--target", "1,1,4,4"}, "go with -o"},
        {"pick tracks without -o", {"--pick", "in.mp4", "--tracks", "t.csv"}, "go with -o"},
        {"pick with a value", {"--pick=yes", "in.mp4"}, "takes no value"},
        {"pick with batch", {"--pick", "--batch", "jobs.csv"}, "not with --batch"},
    };
    for (const BadCase& c : cases) {
        const ParseResult r = parse(c.args);
        EXPECT_EQ(r.outcome, ParseOutcome::error) << c.name;
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << c.name << ": " << r.error;
    }
}

}  // namespace
}  // namespace qx_redact
