// run -i driven from a pipe, one request at a time, as subprocess, expect or a harness drives it:
// each answer has to arrive while the input is still open.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <string>
#include <utility>

namespace {

using nlohmann::json;

json Next(CChildProcess& child)
{
    const auto line = child.ReadLine();
    if (!line)
        return json();
    return json::parse(*line);
}

TEST(Interactive, EachRequestIsAnsweredBeforeTheNextIsSent)
{
    CChildProcess cli({PINVANE_CLI, "--simulate", "-d", "0", "--json", "run", "-i"});
    const json hello = Next(cli);
    ASSERT_EQ(hello["hello"], "pinvane-cli") << hello;
    EXPECT_EQ(hello["mode"], "direct");

    cli.Send("set L0=1 L1=0\n");
    json answer = Next(cli);
    EXPECT_EQ(answer["command"], "set");
    EXPECT_EQ(answer["ok"], true);
    // The loopback board: GPIOH follows GPIOL, and the pins stay set between requests.
    cli.Send("expect H0=1 H1=0\n");
    answer = Next(cli);
    EXPECT_EQ(answer["ok"], true) << answer;
    cli.Send("get H0\n");
    EXPECT_EQ(Next(cli)["pins"], json::parse(R"({"H0":1})"));
    EXPECT_EQ(Next(cli)["command"], "get");
    cli.Send("expect H0=0\n");
    EXPECT_EQ(Next(cli)["ok"], false);

    cli.CloseInput();
    EXPECT_EQ(Next(cli), json::parse(R"({"result":"fail","steps":4,"failed":1,"errors":0})"));
    EXPECT_EQ(cli.Wait(), 3);
}

TEST(Interactive, TextAnswersAndASignalEndIt)
{
    CChildProcess cli({PINVANE_CLI, "--simulate", "-d", "0", "run", "-i"});
    cli.Send("set L2=1\n");
    EXPECT_EQ(cli.ReadLine(), "ok");
    cli.Send("get --numeric\n");
    EXPECT_EQ(cli.ReadLine(), "error: -:2: unknown pin '--numeric' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)");
    cli.Send("wait 10m\n");  // interrupted
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(), 143);  // 128 + SIGTERM, as a shell reports it
    EXPECT_EQ(cli.ReadLine(), std::nullopt);
}

// A stop while run -i waits for its next line, the pipe held open: it ends there, at once, as a
// stopped run does, and what was answered before stands.
TEST(Interactive, AStopWhileItWaitsForALineEndsItAtOnce)
{
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        CChildProcess cli({PINVANE_CLI, "--simulate", "-d", "0", "--json", "run", "-i"});
        ASSERT_EQ(Next(cli)["hello"], "pinvane-cli");
        cli.Send("set L0=1\n");
        EXPECT_EQ(Next(cli)["ok"], true);
        cli.Signal(signal);
        const auto result = cli.ReadLine(std::chrono::seconds(20));
        ASSERT_TRUE(result) << "no answer to the stop while the input stays open";
        EXPECT_EQ(json::parse(*result), json::parse(R"({"result":"interrupted","signal":")" + std::string(name) +
                                                    R"(","steps":1,"failed":0,"errors":0})"));
        EXPECT_EQ(cli.Wait(), 128 + signal);
        EXPECT_EQ(cli.ReadErrors(), "pinvane-cli: interrupted by " + std::string(name) + " while waiting for a request\n");
    }
}

}  // namespace
