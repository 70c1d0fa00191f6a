# The parameter groups: runs of consecutive parameters that the code treats as
# one (a preset kind's values, a padlock, a routing case), each as
# "name|first id|last id|what it is", both ends included. The generator checks
# that both ends exist and come in order, so a moved row cannot go unnoticed.
set(MORVANTA_PARAMETER_GROUPS
    "layerTemplate|audioOutputNumber|fx3Send|one layer's parameters: the template the editor shows, copied once per layer"
    "layerRouting|audioOutputNumber|midiChannel|where a layer's notes come from and its sound goes: host state, no preset"
    "layerSettings|enabled|fx3Send|a layer's share of the global preset, held by its layer padlock"
    "namedTimbre|timbrePresetName|volume|a layer's sound with its preset name"
    "timbre|polyphonyVoices|volume|the values a timbre preset stores"
    "namedArpeggiator|arpePresetName|arpeTieStep16|the arpeggiator with its preset name, held by its padlock"
    "arpeggiator|arpeMode|arpeTieStep16|the values an arpeggiator preset stores"
    "arpeGateSteps|arpeGateStep1|arpeGateStep16|the pattern's sixteen gate switches"
    "arpeTieSteps|arpeTieStep1|arpeTieStep16|the pattern's sixteen tie switches"
    "vowels|vowel1|vowel5|the vowel filter's five vowel slots"
    "layerInserts|chorusSpeed|tremoloStereoSpread|the eight inserts' settings, one insert after another"
    "chorusInsert|chorusSpeed|chorusDryWet|the settings the chorus insert takes"
    "flangerInsert|flangerDepth|flangerFx|the settings the flanger insert takes"
    "stringEnsembleInsert|stringEnsembleMode|stringEnsembleColor|the settings the string ensemble insert takes"
    "phaserInsert|phaserSpeed|phaserFeedback|the settings the phaser insert takes"
    "vowelFilterInsert|vowelResonance|vowelPosition|the settings the vowel filter insert takes (its vowels and vocal type come as indices)"
    "distortionInsert|distortionDynamics|distortionShape|the settings the distortion insert takes"
    "decimatorInsert|decimatorPreamp|decimatorQuantize|the settings the decimator insert takes"
    "tremoloInsert|tremoloRate|tremoloStereoSpread|the settings the tremolo insert takes"
    "sendEffects|fx1Paning|fx3Stereo|the three send effects and their return strips: the global preset's share"
    "returnStrips|fx1Paning|fx3EqHi|the three return strips, one after another"
    "reverb|fx1EarlySize|fx1LateFeedback|the values a reverb preset stores"
    "delay|fx2StereoSpread|fx2DelayTimeJoinChannels|the values a delay preset stores"
    "chorus|fx3State|fx3Stereo|the third send effect, which has no preset kind of its own"
    "effectOutputs|fx1AudioOutputNumber|fx3AudioOutputNumber|the output pair of each send effect"
    "settings|defaultSoundQuality|defaultFx3AudioOutputNumber|the user's defaults, kept in the settings file"
    "defaultLayerMidiChannels|defaultLayer1MidiChannel|defaultLayer8MidiChannel|a new instance's Midi Channel per layer"
    "defaultLayerOutputs|defaultLayer1AudioOutputNumber|defaultLayer8AudioOutputNumber|a new instance's Audio Output Number per layer"
    "defaultEffectOutputs|defaultFx1AudioOutputNumber|defaultFx3AudioOutputNumber|a new instance's output pair per send effect"
)

# morvanta_identifier_of(<label> <variable>)
# The name a generated header gives a table's entry: "FX 1 Early Size" becomes
# fx1EarlySize, "VCF ENV1" vcfEnv1.
function(morvanta_identifier_of label variable)
    string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${label}")
    set(id "")
    foreach(word ${words})
        string(TOLOWER "${word}" lower)
        if(id STREQUAL "")
            set(id "${lower}")
        else()
            string(SUBSTRING "${lower}" 0 1 first)
            string(SUBSTRING "${lower}" 1 -1 rest)
            string(TOUPPER "${first}" first)
            set(id "${id}${first}${rest}")
        endif()
    endforeach()
    set(${variable} "${id}" PARENT_SCOPE)
endfunction()

# morvanta_read_named_rows(<xml> <element> <attribute> <what> <body>)
# Reads each <element name="..." <attribute>="N"> row of a table into enum
# lines in <body> and sets <attribute>_of_<identifier> to N in the caller, so
# both generators below name rows alike and refuse two rows of one name. A
# macro, so those variables land in the calling function's scope.
macro(morvanta_read_named_rows xml element attribute what body)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${xml}")
    file(STRINGS "${xml}" _rows REGEX "<${element} ")
    set(${body} "")
    foreach(_row ${_rows})
        if(NOT _row MATCHES "name=\"([^\"]+)\"[^>]* ${attribute}=\"([0-9]+)\"")
            message(FATAL_ERROR "${what}: unreadable line ${_row}")
        endif()
        set(_label "${CMAKE_MATCH_1}")
        set(_value "${CMAKE_MATCH_2}")
        morvanta_identifier_of("${_label}" _id)
        if(DEFINED ${attribute}_of_${_id})
            message(FATAL_ERROR "${what}: ${_label} and an earlier row share the name ${_id}")
        endif()
        set(${attribute}_of_${_id} "${_value}")
        string(APPEND ${body} "    ${_id} = ${_value}, // ${_label}\n")
    endforeach()
endmacro()

# morvanta_generate_parameter_ids(<xml> <header>)
# Writes an enum of the parameter table's names (resources/parameters.xml) and
# the groups above at configure time; the table is a configure dependency, so
# editing it re-runs this.
function(morvanta_generate_parameter_ids xml header)
    morvanta_read_named_rows("${xml}" param index "parameter table" body)

    set(groups "")
    foreach(entry ${MORVANTA_PARAMETER_GROUPS})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 first)
        list(GET parts 2 last)
        list(GET parts 3 meaning)
        if(NOT DEFINED index_of_${first} OR NOT DEFINED index_of_${last})
            message(FATAL_ERROR "parameter group ${name}: ${first} or ${last} is not in the parameter table")
        endif()
        if(index_of_${first} GREATER index_of_${last})
            message(FATAL_ERROR "parameter group ${name}: ${first} comes after ${last}")
        endif()
        string(APPEND groups "// ${index_of_${first}}..${index_of_${last}}: ${meaning}\n"
                             "constexpr ParameterGroup ${name} { ParameterId::${first}, ParameterId::${last} };\n")
    endforeach()

    set(text "#pragma once

// Generated by the build from resources/parameters.xml and the groups of
// cmake/MorvantaParameterIds.cmake; do not edit.
// Layer parameters (3..191) are the layer-local indices.
#include <cstdint>

namespace ParameterId
{
enum : int32_t
{
${body}};
} // namespace ParameterId

// A run of consecutive parameter indices, first..last with both ends included.
struct ParameterGroup
{
    int32_t first, last;

    constexpr bool contains (int32_t index) const noexcept { return index >= first && index <= last; }
    constexpr int32_t size() const noexcept { return last - first + 1; }
    constexpr int32_t end() const noexcept { return last + 1; } // one past the last, for half-open ranges
};

namespace ParameterGroups
{
${groups}
// 300000..300011: the debug parameters (\"Debug Parameter 0\" .. \"Debug Parameter 11\"),
// which only a processor in debug mode adds; this plug-in never runs in it.
constexpr ParameterGroup debugParameters { 300000, 300011 };
} // namespace ParameterGroups
")
    file(CONFIGURE OUTPUT "${header}" CONTENT "${text}" @ONLY)
endfunction()

# morvanta_generate_event_ids(<xml> <header>)
# Writes an enum of the GUI events' names (resources/events.xml) at configure
# time, as the parameter ids above: "Select Layer 1" becomes selectLayer1.
function(morvanta_generate_event_ids xml header)
    morvanta_read_named_rows("${xml}" event uid "events table" body)

    set(text "#pragma once

// Generated by the build from resources/events.xml; do not edit. The editor's
// built-in commands that follow these are EventsMap::BuiltInCommand.
#include <cstdint>

namespace EventId
{
enum : int32_t
{
${body}};

// The debug events 10000..10011 (\"Debug Event 0\" .. \"Debug Event 11\"), which
// only a processor in debug mode adds; this plug-in never runs in it.
constexpr int32_t firstDebugEvent = 10000;
} // namespace EventId
")
    file(CONFIGURE OUTPUT "${header}" CONTENT "${text}" @ONLY)
endfunction()
