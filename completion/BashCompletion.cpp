// Writes the bash completion of both programs from their declarations:
// BashCompletion OUTPUT_DIR writes OUTPUT_DIR/pinvane-cli and, with the window, OUTPUT_DIR/pinvane.
#include "cli/Commands.h"
#include "port/PortModel.h"
#ifdef PINVANE_COMPLETE_WINDOW
#include "app/CommandLine.h"
#endif

#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace {

// The shell functions every program's completion shares: the words before the cursor as they
// were typed (bash splits "--driver=sim" at "="), and candidates trimmed to what bash replaces.
const char* const kCommon = R"sh(
# The words before the cursor joined where the line has no blank between them (bash splits
# "--driver=sim" and "serial:X" into three words each); the word at the cursor in _pinvane_cur.
_pinvane_words()
{
    local line=${COMP_LINE:0:COMP_POINT} pos=0 i n=-1 word glued
    _pinvane_line=()
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        glued=1
        while [[ ${line:pos:1} == [[:space:]] ]]; do
            pos=$((pos + 1))
            glued=0
        done
        if ((glued && n >= 0)); then
            _pinvane_line[n]+=$word
        else
            n=$((n + 1))
            _pinvane_line[n]=$word
        fi
        pos=$((pos + ${#word}))
    done
    _pinvane_cur=${_pinvane_line[n]}
    unset '_pinvane_line[n]'
}

# COMPREPLY from whole-word candidates that start with the word at the cursor, each without
# the part bash does not replace (up to the last = or : of that word).
_pinvane_reply()
{
    local keep=${_pinvane_cur%"${_pinvane_cur##*[=:]}"} candidate
    COMPREPLY=()
    for candidate in "$@"; do
        [[ $candidate == "$_pinvane_cur"* ]] && COMPREPLY+=("${candidate#"$keep"}")
    done
    # "--device=" waits for its value.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
}

# Files, with the option's "NAME=" before each when the word at the cursor has one.
_pinvane_files()
{
    local prefix=$1 value=$2 file
    local -a files
    compopt -o filenames 2>/dev/null
    mapfile -t files < <(compgen -f -- "$value")
    _pinvane_reply $(for file in "${files[@]}"; do printf '%s\n' "$prefix$file"; done)
}
)sh";

// The logic of pinvane-cli's completion; the tables before it come from the declarations. Net
// names come from the board file that --board names.
const char* const kCli = R"sh(
_pinvane_cli_devices()  # PREFIX VALUE DRIVER_OPTION...: index, serial:TEXT and description of each
{
    local prefix=$1 value=$2 index description serial rest
    shift 2
    local -a candidates
    while IFS=$'\t' read -r index description serial rest; do
        [[ $index =~ ^[0-9]+$ ]] || continue
        description=${description#\"}
        description=${description%\"}
        candidates+=("$prefix$index" "${prefix}serial:${serial#serial=}" "$prefix$description")
    done < <("${COMP_WORDS[0]}" "$@" detect 2>/dev/null)
    # A description is typed with its blanks escaped or in quotes.
    local _pinvane_cur=${_pinvane_cur//\\/}
    _pinvane_cur=${_pinvane_cur//\'/}
    _pinvane_cur=${_pinvane_cur//\"/}
    _pinvane_reply "${candidates[@]}"
    local i
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=$(printf '%q' "${COMPREPLY[i]}")
    done
}

_pinvane_cli()
{
    local _pinvane_cur
    local -a _pinvane_line
    _pinvane_words
    local cur=$_pinvane_cur word kind verb= board= ended=0 i j letter
    local -a drivers
    # The verb and the driver options so far, past the options' values.
    for ((i = 1; i < ${#_pinvane_line[@]}; i++)); do
        word=${_pinvane_line[i]}
        if ((ended)) || [[ $word != -* || $word == - ]]; then
            [[ -z $verb ]] && verb=$word
            continue
        fi
        case $word in
            --) ended=1; continue ;;
            --driver=* | --simulate | --simulate=*) drivers+=("$word") ;;
            --driver) drivers+=("--driver=${_pinvane_line[i + 1]-}") ;;
            --board=*) board=${word#--board=} ;;
            --board) board=${_pinvane_line[i + 1]-} ;;
        esac
        if [[ $word == --* ]]; then
            [[ $word != *=* && -n $(_pinvane_cli_value "$word") && $(_pinvane_cli_value "$word") != optional* ]] && i=$((i + 1))
            continue
        fi
        for ((j = 1; j < ${#word}; j++)); do  # -In 2, -n2
            letter=-${word:j:1}
            kind=$(_pinvane_cli_value "$letter")
            if [[ -n $kind ]]; then
                ((j + 1 == ${#word})) && i=$((i + 1))
                break
            fi
        done
    done

    # The value of an option: after "=", or the word after one that takes a value.
    local option= prefix= value=
    if ((!ended)) && [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        prefix=$option=
        value=${cur#*=}
    elif ((!ended)) && ((${#_pinvane_line[@]} > 1)); then
        word=${_pinvane_line[${#_pinvane_line[@]} - 1]}
        kind=$(_pinvane_cli_value "$word")
        if [[ $word == -* && $word != *=* && -n $kind && $kind != optional* ]]; then
            option=$word
            value=$cur
        elif [[ $word =~ ^-[^-]*$ && ${#word} -gt 2 ]]; then
            letter=-${word: -1}
            kind=$(_pinvane_cli_value "$letter")
            [[ -n $kind && $kind != optional* ]] && option=$letter && value=$cur
        fi
    fi
    if [[ -n $option ]]; then
        kind=$(_pinvane_cli_value "$option")
        case $kind in
            *@file) _pinvane_files "$prefix" "$value" ;;
            @device) _pinvane_cli_devices "$prefix" "$value" "${drivers[@]}" ;;
            words\ *) _pinvane_reply $(for word in ${kind#words }; do printf '%s\n' "$prefix$word"; done) ;;
        esac
        return 0
    fi
    if ((!ended)) && [[ $cur == -* ]]; then
        _pinvane_reply $(_pinvane_cli_options "$verb")
        return 0
    fi
    if [[ -z $verb ]]; then
        _pinvane_reply $_pinvane_cli_verbs
        return 0
    fi
    # The board file's net names beside the pins' own.
    local pins=$_pinvane_cli_pins
    board=${board/#\~/$HOME}
    if [[ -n $board && -r $board ]]; then
        pins+=" $(sed -n 's/.*\bnet *= *"\([^"]*\)".*/\1/p' "$board" 2>/dev/null | sort -u | tr '\n' ' ')"
    fi
    case $(_pinvane_cli_operands "$verb") in
        @pins) _pinvane_reply $pins ;;
        @assignments)
            if [[ $cur == *=* ]]; then
                _pinvane_reply $(for word in $_pinvane_cli_values; do printf '%s\n' "${cur%%=*}=$word"; done)
            else
                _pinvane_reply $(for word in $pins; do printf '%s\n' "$word="; done)
                compopt -o nospace 2>/dev/null
            fi
            ;;
        @file) _pinvane_files "" "$cur"; [[ -z $cur ]] && COMPREPLY+=(-) ;;
    esac
    return 0
}
complete -F _pinvane_cli pinvane-cli
)sh";

// Completes the window program, which has no verbs or operands here: unless the cursor stands at
// an option's value, the whole option list goes to _pinvane_reply, which keeps what matches. The
// two locals come first because _pinvane_words assigns them through bash's dynamic scoping;
// without them the values would stay behind in the user's shell. For "--x=ab" at the cursor,
// option is "--x", prefix "--x=" and value "ab". The prefix goes back before each candidate
// because _pinvane_reply compares whole words. After a separate "--x" the prefix stays empty.
const char* const kWindow = R"sh(
_pinvane()
{
    local _pinvane_cur
    local -a _pinvane_line
    _pinvane_words
    local cur=$_pinvane_cur word kind option= prefix= value=
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        prefix=$option=
        value=${cur#*=}
    elif ((${#_pinvane_line[@]} > 1)); then
        word=${_pinvane_line[${#_pinvane_line[@]} - 1]}
        kind=$(_pinvane_value "$word")
        [[ $word != *=* && -n $kind && $kind != optional* ]] && option=$word && value=$cur
    fi
    if [[ -n $option ]]; then
        kind=$(_pinvane_value "$option")
        case $kind in
            *@file) _pinvane_files "$prefix" "$value" ;;
            words\ *) _pinvane_reply $(for word in ${kind#words }; do printf '%s\n' "$prefix$word"; done) ;;
        esac
        return 0
    fi
    _pinvane_reply $_pinvane_options
}
complete -F _pinvane pinvane
)sh";

// Shell-quoted in single quotes.
std::string Quoted(const std::string& text)
{
    // Between single quotes the shell leaves blanks, $ and | alone, so lists and kinds come
    // through as they stand. Empty text gives '', which is still one word to echo.
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The option as the pattern of a shell case arm, where | separates alternatives: short n with long
// count gives -n|--count. The pattern is written unquoted, so names must hold no character special
// to the shell. The scripts look up one letter of a cluster such as -In as "-n", so both spellings
// have to reach the same arm.
std::string Names(const OptionDecl& option)
{
    std::string names = "--" + option.longName;
    if (option.shortName != '\0')
        names = std::string("-") + option.shortName + "|" + names;
    return names;
}

// What an option's value is, for the shell: empty for a flag; "none", "@file", "@device",
// "words A B", each after "optional " when the value comes only after "=".
std::string ValueKind(const OptionDecl& option)
{
    // An option without an argument is a flag. ValueFunction leaves it out, and the scripts take
    // the empty answer to mean that the next word is not its value.
    if (option.argument.empty())
        return "";
    // "none" offers no candidates but is not empty, so the scripts still know that the option
    // takes a value and don't read that value as a verb or operand.
    std::string kind = option.completion.empty() ? "none" : option.completion;
    // Kinds with @ name a source that the script looks up itself. Other text is a list of words:
    // "A B" becomes "words A B", and the script strips "words " again before it splits the rest.
    if (!kind.starts_with('@') && kind != "none")
        kind = "words " + kind;
    // The scripts test for this prefix before they take the following word as the value, so an
    // option whose value comes only after "=" leaves that word alone.
    return option.optionalArgument ? "optional " + kind : kind;
}

// FUNCTION OPTION: what the option's value is.
std::string ValueFunction(const std::string& function, std::span<const OptionDecl* const> options)
{
    // The generated function gets one option in $1 and prints its kind. An option it doesn't know
    // matches no arm and prints nothing, just as a flag does.
    std::string text = function + "()\n{\n    case $1 in\n";
    for (const OptionDecl* option : options) {
        const std::string kind = ValueKind(*option);
        if (!kind.empty())
            text += "        " + Names(*option) + ") echo " + Quoted(kind) + " ;;\n";
    }
    return text + "    esac\n}\n";
}

// The option as candidates for the command line, separated by a blank. A required value puts "="
// after the long name, so count with short n gives "--count= -n"; when such a candidate is the
// only one left, _pinvane_reply sees the "=" and keeps bash from adding a blank. Flags and
// optional values get no "=", since they are complete without one.
std::string Spellings(const OptionDecl& option)
{
    std::string words = "--" + option.longName + (option.argument.empty() || option.optionalArgument ? "" : "=");
    if (option.shortName != '\0')
        words += std::string(" -") + option.shortName;
    return words;
}

// Builds the whole pinvane-cli script as text: the shared helpers, then the tables made here from
// the verb and option declarations, then kCli, which reads those tables by name. A renamed
// variable or function must therefore change both here and in kCli.
std::string CliCompletion()
{
    std::vector<const OptionDecl*> decls;
    // The addresses are used after this loop, for the list of all options and for ValueFunction,
    // so the declarations must outlive it.
    for (const cli::CliOption& option : cli::CliOptions())
        decls.push_back(&option.decl);

    std::string verbs;
    std::string options = "_pinvane_cli_options()  # VERB: the options it takes; without one, all\n{\n    case $1 in\n";
    std::string operands = "_pinvane_cli_operands()  # VERB: what its operands are\n{\n    case $1 in\n";
    // One pass over the verbs fills three tables: the word list, an arm with the options of the
    // verb, and an arm with its operand kind if it has one.
    for (const cli::Verb& verb : cli::Verbs()) {
        verbs += (verbs.empty() ? "" : " ") + std::string(verb.name);
        std::string taken;
        for (const cli::CliOption& option : cli::CliOptions()) {
            if (option.TakenBy(verb.name))
                taken += (taken.empty() ? "" : " ") + Spellings(option.decl);
        }
        // A verb that takes no options still gets its arm, with echo ''. Without it the verb would
        // fall through to the * arm and be offered every option.
        options += std::string("        ") + verb.name + ") echo " + Quoted(taken) + " ;;\n";
        // A verb without a completion gets no arm; the function then prints nothing and the script
        // offers no operands. The kind goes in unquoted, so it must be plain text to the shell,
        // such as @pins.
        if (*verb.completion != '\0')
            operands += std::string("        ") + verb.name + ") echo " + verb.completion + " ;;\n";
    }
    std::string all;
    for (const OptionDecl* option : decls)
        all += (all.empty() ? "" : " ") + Spellings(*option);
    // The * arm has to come last, because a shell case takes the first pattern that matches. It
    // answers when no verb has been typed yet, where $1 is empty, and for a word that is not a
    // verb.
    options += "        *) echo " + Quoted(all) + " ;;\n    esac\n}\n";
    operands += "    esac\n}\n";

    std::string pins;
    // The pin names come from the model of one fixed chip when the script is generated, so
    // completing them needs no device. Names from a board file are added by the script itself at
    // completion time.
    const port::PortModel portA = port::Mpsse16PortOf(port::ChipOf("FT232H", ""));
    for (const port::PortPin& pin : portA.pins)
        pins += (pins.empty() ? "" : " ") + port::PinName(pin.bit);
    // The pins' own names follow those made from the bit numbers, so either spelling completes.
    // The blank needs no test here: if there are pins, the loop before has already put text in the
    // list.
    for (const port::PortPin& pin : portA.pins)
        pins += " " + pin.name;

    // The pieces are joined in an order that works when the file is sourced from top to bottom:
    // functions and variables first, and kCli at the end with the complete command that registers
    // the function. Lists are quoted because an unquoted blank would end the assignment.
    return "# bash completion for pinvane-cli: verbs, options, devices from detect, pins.\n"
           "# Generated by the build from the program's declarations (completion/BashCompletion.cpp).\n" +
           std::string(kCommon) + "\n_pinvane_cli_verbs=" + Quoted(verbs) + "\n_pinvane_cli_pins=" + Quoted(pins) +
           "\n_pinvane_cli_values='1 0 high low on off active inactive true false in'\n\n" + options + "\n" + operands + "\n" +
           ValueFunction("_pinvane_cli_value", decls) + kCli;
}

#ifdef PINVANE_COMPLETE_WINDOW
// Built like the CLI script but with options only. It carries its own copy of kCommon so that it
// works when the other script has not been loaded; if both are, the second copy redefines the same
// functions with the same text. The names _pinvane_options and _pinvane_value must match those
// that kWindow uses.
std::string WindowCompletion()
{
    std::string all;
    for (const OptionDecl* option : WindowOptionDecls())
        all += (all.empty() ? "" : " ") + Spellings(*option);
    return "# bash completion for pinvane: its options.\n"
           "# Generated by the build from the program's declarations (completion/BashCompletion.cpp).\n" +
           std::string(kCommon) + "\n_pinvane_options=" + Quoted(all) + "\n\n" +
           ValueFunction("_pinvane_value", WindowOptionDecls()) + kWindow;
}
#endif

bool Write(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as "\n" on every platform, as bash needs them. An existing
    // file is replaced, but a missing directory is not created and makes the open fail.
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closed before the test, because buffered text may reach the disk only now and a full disk
    // would show up only here. A failed open also ends in the test below.
    file.close();
    if (!file)
        std::cerr << "BashCompletion: cannot write " << path << "\n";
    return static_cast<bool>(file);
}

}  // namespace

// Exits with 0 when the files were written, 1 when a write failed and 2 for a wrong number of
// arguments, so that a build step can stop on it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: BashCompletion OUTPUT_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    bool written = Write(dir + "/pinvane-cli", CliCompletion());
#ifdef PINVANE_COMPLETE_WINDOW
    // Write stands before && so that the second file is attempted even when the first failed; the
    // other order would skip it.
    written = Write(dir + "/pinvane", WindowCompletion()) && written;
#endif
    return written ? 0 : 1;
}
