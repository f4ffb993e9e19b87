/*
 * Tests SimScene's JSON reading and writing and SimulatedAudio's loading of a scene named by the
 * VYR_SIM_SCENE environment variable. fromJson changes only the keys present and resolves outputs
 * by speaker name or index. On any error it returns false with a message and leaves the target
 * scene as it was, and toJson output reads back unchanged. The environment loader reports failures
 * on stderr and falls back to the default car.
 */
#include "platform/SimulatedScene.h"
#include "platform/SimulatedAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (SimulatedScene, ReadsAJsonScene)
{
    const char* text = R"({
        "speakers": [
            { "name": "Door", "delayMs": 3.5, "gain": 0.7, "inverted": true, "highPassHz": 80,
              "reflections": [ { "delayMs": 1.0, "gain": -0.2 } ], "a2": 0.01, "clip": 0.9 },
            { "name": "Sub", "delayMs": 6.0, "gain": 0.4, "lowPassHz": 80 }
        ],
        "outputs": [ "Sub", 0 ],
        "cabin": { "t60Ms": 250, "tailLevelDb": -10 },
        "noise": { "levelDb": -55, "pink": false, "seed": 9 },
        "micMuted": true,
        "calibrator": { "enabled": true, "levelDbfs": -28.5 },
        "jig": { "model": "resistor", "resistorOhms": 4, "referenceOhms": 12 },
        "latency": { "roundTripBlocks": 2, "roundTripExtraSamples": 31, "reportedInputSamples": 5 }
    })";
    // Starting from the default car shows which fields the text overrides and which keep their
    // earlier values.
    SimScene s = SimScene::defaultCar ();
    juce::String error;
    ASSERT_TRUE (SimScene::fromJson (text, s, error)) << error;
    ASSERT_EQ (s.speakers.size (), 2u);
    EXPECT_EQ (s.speakers[0].name, "Door");
    EXPECT_DOUBLE_EQ (s.speakers[0].delayMs, 3.5);
    EXPECT_FLOAT_EQ (s.speakers[0].gain, 0.7f);
    EXPECT_TRUE (s.speakers[0].inverted);
    EXPECT_FLOAT_EQ (s.speakers[0].highPassHz, 80.0f);
    ASSERT_EQ (s.speakers[0].reflections.size (), 1u);
    EXPECT_FLOAT_EQ (s.speakers[0].reflections[0].gain, -0.2f);
    EXPECT_FLOAT_EQ (s.speakers[0].clip, 0.9f);
    EXPECT_FLOAT_EQ (s.speakers[1].lowPassHz, 80.0f);
    // outputs accepts a speaker name or an index: "Sub" resolves to speaker 1, and 0 stays speaker
    // 0.
    EXPECT_EQ (s.outputSpeaker[0], 1);
    EXPECT_EQ (s.outputSpeaker[1], 0);
    EXPECT_TRUE (s.cabin.enabled); // missing key keeps the default
    EXPECT_DOUBLE_EQ (s.cabin.t60Ms, 250.0);
    EXPECT_FLOAT_EQ (s.noise.levelDb, -55.0f);
    EXPECT_FALSE (s.noise.pink);
    EXPECT_EQ (s.noise.seed, 9u);
    EXPECT_TRUE (s.micMuted);
    EXPECT_TRUE (s.calibrator.enabled);
    EXPECT_FLOAT_EQ (s.calibrator.levelDbfs, -28.5f);
    // The jig model "resistor" turns the Thiele-Small model off.
    EXPECT_FALSE (s.jig.thieleSmall);
    EXPECT_DOUBLE_EQ (s.jig.referenceOhms, 12.0);
    // Two blocks of 512 plus 31 extra samples.
    EXPECT_EQ (s.latency.roundTripSamples (512), 2 * 512 + 31);
    EXPECT_EQ (s.latency.reportedInput (), 5);
    EXPECT_EQ (s.latency.reportedOutput (512), 1024);

    // What toJson writes reads back the same.
    SimScene back = SimScene::plainCar ();
    ASSERT_TRUE (SimScene::fromJson (juce::JSON::toString (s.toJson ()), back, error)) << error;
    EXPECT_EQ (juce::JSON::toString (back.toJson ()), juce::JSON::toString (s.toJson ()));
}

TEST (SimulatedScene, RefusesBrokenScenesAndKeepsTheOldOne)
{
    // Each text fails a different check: the parse, the top-level type, speaker references, delay
    // range and loudspeaker parameters.
    const char* broken[] = {
        "{ \"speakers\": [ { \"name\": \"A\" ",      // not JSON
        "[1, 2, 3]",                                 // not an object
        "{ \"outputs\": [ \"Nobody\" ] }",           // unknown speaker
        "{ \"outputs\": [ 9 ] }",                    // speaker index out of range
        "{ \"speakers\": [ { \"delayMs\": -1 } ] }", // negative delay
        "{ \"jig\": { \"qes\": 0 } }",               // impossible loudspeaker
    };
    for (const char* text : broken)
    {
        SimScene s = SimScene::defaultCar ();
        juce::String error;
        EXPECT_FALSE (SimScene::fromJson (text, s, error)) << text;
        EXPECT_TRUE (error.isNotEmpty ()) << text;
        // The scene must still equal the default car, so no partial change from a failed read may
        // remain.
        EXPECT_EQ (juce::JSON::toString (s.toJson ()), juce::JSON::toString (SimScene::defaultCar ().toJson ()));
    }
}

TEST (SimulatedScene, EnvironmentSceneLoadsOrSaysWhyNot)
{
    // SimulatedAudio is one shared instance, so each case resets its scene first and the variable
    // is removed at the end for later tests.
    auto& sim = SimulatedAudio::get ();
    // createTempFile only yields an unused name, which is then made a directory to hold both scene
    // files.
    const auto dir = juce::File::createTempFile ("scene");
    dir.createDirectory ();
    const auto good = dir.getChildFile ("good.json");
    good.replaceWithText (R"({ "noise": { "levelDb": -42 }, "micMuted": true })");
    const auto bad = dir.getChildFile ("bad.json");
    bad.replaceWithText ("speakers: none");

    sim.resetScene ();
    ::setenv ("VYR_SIM_SCENE", good.getFullPathName ().toRawUTF8 (), 1);
    EXPECT_TRUE (sim.loadSceneFromEnvironment ());
    EXPECT_FLOAT_EQ (sim.getScene ().noise.levelDb, -42.0f);
    EXPECT_TRUE (sim.getScene ().micMuted);
    // The good file names no speakers, so the default car's speakers stay.
    EXPECT_EQ (sim.getScene ().speakers.size (), SimScene::defaultCar ().speakers.size ());

    sim.resetScene ();
    ::setenv ("VYR_SIM_SCENE", bad.getFullPathName ().toRawUTF8 (), 1);
    testing::internal::CaptureStderr ();
    EXPECT_FALSE (sim.loadSceneFromEnvironment ());
    const auto err = testing::internal::GetCapturedStderr ();
    EXPECT_NE (err.find ("VYR_SIM_SCENE"), std::string::npos) << err;
    EXPECT_NE (err.find ("bad.json"), std::string::npos) << err;
    EXPECT_NE (err.find ("default car"), std::string::npos) << err;
    EXPECT_EQ (juce::JSON::toString (sim.getScene ().toJson ()),
               juce::JSON::toString (SimScene::defaultCar ().toJson ()));

    ::unsetenv ("VYR_SIM_SCENE");
    dir.deleteRecursively ();
}
