/*
 * Reads the simulator's command line in one pass from left to right and prints its help. Named
 * options fill their own fields; any other --key=value is collected unread for the settings, and
 * --backend is rewritten into that same list. The first argument that is not understood ends the
 * parse with an error text and no options. When a named option with its own field is repeated, the
 * last one wins, while settings keep every entry in order.
 */
#include "tools/phone/Options.h"

#include "tools/phone/Script.h"

namespace phone {

// `error` is written only on failure, so the caller should look at the returned optional first.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Accepts both spellings. "--scale=2" gives what follows the "=", here "2" from position
        // 8; "--scale 2" takes the next argument and moves i past it, so the loop does not read
        // "2" as an option. An option at the end of the line with no value gives nullopt.
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (a.starts_with(name + "=")) return a.substr(name.size() + 1);
            if (a == name && i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument later in the line is still an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else if (a == "--device" || a.starts_with("--device=")) {
            auto v = value("--device");
            // Catches both a missing value and an empty one ("--device="); an empty field means
            // the default folder, so it cannot be asked for this way.
            if (!v || v->empty()) {
                error = "--device needs a folder";
                return std::nullopt;
            }
            o.device = *v;
        } else if (a == "--script" || a.starts_with("--script=")) {
            auto v = value("--script");
            if (!v || v->empty()) {
                error = "--script needs a file";
                return std::nullopt;
            }
            o.script = *v;
        } else if (a == "--scale" || a.starts_with("--scale=")) {
            auto v = value("--scale");
            // Compared as text, so "02" or "2.0" is refused and no number conversion can fail.
            if (!v || (*v != "1" && *v != "2")) {
                error = "--scale is 1 or 2";
                return std::nullopt;
            }
            o.scale = *v == "1" ? 1 : 2;
        } else if (a == "--backend" || a.starts_with("--backend=")) {
            auto v = value("--backend");
            // Only the plain http scheme is accepted, in lower case; an https URL is refused here.
            // The rest of the URL is not examined.
            if (!v || !v->starts_with("http://")) {
                error = "--backend needs a server's URL (http://HOST:PORT, as `backend serve` prints it)";
                return std::nullopt;
            }
            o.settings.push_back("--backend_url=" + *v);
        } else if (a.starts_with("--") && a.find('=') != std::string::npos) {
            // This branch must stay after the named ones, since "--scale=2" has the same shape and
            // would be stored as a setting. "--backend_url=..." does arrive here, because it does
            // not begin with "--backend=". The key is kept unchecked, with its dashes.
            o.settings.push_back(a);
        } else {
            // Also reached by a bare word, or by an unknown option without "=".
            error = "unknown argument \"" + a + "\" (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

void printHelp(std::ostream& out) {
    out << "phone: the phone simulator. One device runs the application on the embedded backend.\n"
           "\n"
           "  phone [--device DIR] [--scale 1|2] [--headless] [--script FILE] [--verbose] [--key=value ...]\n"
           "\n"
           "  --device DIR   the device's folders (home, keychain, backend data) live in DIR\n"
           "                 (default: phone-1 under the data folder of the settings); a second\n"
           "                 device is a second folder\n"
           "  --scale 1|2    window pixels per point (2: 640 x 1136, 1: 320 x 568)\n"
           "  --headless     no window: the manual clock, driven by a script; also chosen when no\n"
           "                 display can be opened\n"
           "  --script FILE  the script to run headless (default: standard input)\n"
           "  --backend URL  use the backend served at URL (`backend serve`) instead of the\n"
           "                 embedded one, so several devices meet\n"
           "  --verbose, -v  the application's debug lines also on standard error (they always\n"
           "                 go to phone.log in the device folder)\n"
           "  --key=value    any setting (see resources/settings.json)\n"
           "\n"
           "Window mode: the mouse is one finger (taps, long presses, drags, swipes, scrolling);\n"
           "the keyboard types into the focused text input (input methods work through SDL text\n"
           "input), with Return and Backspace.\n"
           "  F8   hold the phone to the ear (proximity near), press again to take it away\n"
           "  F9   go to the background, press again to come back\n"
           "  F12  save a screenshot PNG into the device folder\n"
           "  closing the window ends the application cleanly\n"
           "\n"
           "Script (headless), one step a line, # starts a comment; points are screen points:\n";
    // The step list comes from the script's own word table, so a step added there shows up in the
    // help without an edit here.
    for (const auto& w : stepWords()) out << "  " << w.usage << "\n";
    out << "\n"
           "  tap \"text\" taps the centre of the visible, touchable view showing the text; wait moves\n"
           "  the clock (timers, animations, background work); expect / expect-not check the visible\n"
           "  texts, painted ones included (toasts, message bubbles, alerts); dump lists the visible\n"
           "  views; notify delivers a remote notification; proximity brings the phone near the ear\n"
           "  or away.\n"
           "  Relative paths (--script, --device, shot FILE.png) are taken from the folder the\n"
           "  command was started in; a relative shot is written there.\n"
           "Exit status: 0 done, 1 a step failed (an expectation, a tap on nothing), 2 a bad script\n"
           "(nothing runs) or bad arguments.\n";
}

}  // namespace phone
