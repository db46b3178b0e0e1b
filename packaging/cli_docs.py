#!/usr/bin/env python3
"""Writes the man pages and the shell completion of the programs from their own --help.

    cli_docs.py --ostrixctl PATH --sim PATH --editor-page FILE --version V --out DIR

ostrixctl's page is its --help and every command's --help, its EXIT STATUS the "Exit codes"
paragraph of that help; its bash and zsh completion are the commands, options and arguments the
same texts list (an argument named FILE completes file names, DIR folder names). ostrix-sim's page
is its --help. The window's page is written by hand (FILE, with @VERSION@), since its options are
the toolkit's. What the programs print is the one source: nothing here can drift from it.
"""
import argparse
import os
import re
import subprocess

DATE = "December 2026"


def run_help(program, *words):
    done = subprocess.run([program, *words, "--help"], capture_output=True, text=True, check=False)
    return done.stdout or done.stderr


class Command:
    """One level of ostrixctl: its help, options, arguments and subcommands, from its --help."""

    def __init__(self, program, words):
        self.words = list(words)
        self.help = run_help(program, *words)
        self.description = ""
        self.options = []  # (names, takes a value, value text, description)
        self.positionals = []  # (name, description)
        self.subcommands = []  # (name, description)
        self._parse()
        self.children = [Command(program, self.words + [n]) for n, _ in self.subcommands]

    def _parse(self):
        section = None
        lines = self.help.splitlines()
        if lines and not lines[0].startswith("Usage:"):
            self.description = lines[0].strip()
        for number, line in enumerate(lines):
            header = re.match(r"^(Options|Positionals|Subcommands):\s*$", line)
            if header:
                section = header.group(1)
                continue
            if not line.strip() or not line.startswith("  "):
                if not line.strip() or not line.startswith(" "):
                    section = None if not line.startswith(" ") and line.strip() else section
                continue
            entry = re.match(r"^  (\S.*?)(?:\s{2,}(.*))?$", line)
            if not entry or line.startswith("   "):
                continue  # a continued description
            head, text = entry.group(1), (entry.group(2) or "").strip()
            if section == "Options":
                names_text, _, value = head.partition(" ")
                names = [n for n in names_text.split(",") if n.startswith("-")]
                value = value.strip()
                # A long value text leaves one blank before the description...
                split = re.match(r"^(\S+) ([A-Z][a-z].*)$", value)
                if split and not text:
                    value, text = split.group(1), split.group(2)
                # ...or puts it on the next line.
                following = lines[number + 1] if number + 1 < len(lines) else ""
                if not text and following.startswith(" " * 20):
                    text = following.strip()
                self.options.append((names, bool(value) and not value.startswith("Excludes"),
                                     value, text))
            elif section == "Positionals":
                self.positionals.append((head.split()[0], text))
            elif section == "Subcommands":
                self.subcommands.append((head.split()[0], text))

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()


def kind_of(name):
    """What an argument or option value completes to, from the name its help gives it."""
    name = name.split()[0].upper() if name else ""
    if name in ("FILE", "FILES"):
        return "file"
    if name in ("DIR", "FOLDER"):
        return "dir"
    return ""


# ---- man pages -------------------------------------------------------------------------------


def roff(text):
    """Text for a roff line: backslashes and a leading dot or quote escaped."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def verbatim(text):
    lines = [roff(line) for line in text.rstrip("\n").splitlines()]
    return ".nf\n" + "\n".join(lines) + "\n.fi\n"


def exit_status(help_text):
    """The "Exit codes:" paragraph of the help as a list of (code, meaning)."""
    match = re.search(r"Exit codes: (.*?)\.\n(?:\S|$)", help_text, re.S)
    if not match:
        raise SystemExit("cli_docs.py: ostrixctl --help names no exit codes")
    body = " ".join(match.group(1).split())
    return [(c, m.strip()) for c, m in re.findall(r"(\d+) (.*?)(?:,(?= \d+ )|$)", body)]


def ostrixctl_page(root, version):
    out = [f'.TH OSTRIXCTL 1 "{DATE}" "ostrixctl {version}" "User Commands"\n',
           ".SH NAME\nostrixctl \\- " + roff(root.description.split(": ", 1)[-1].rstrip(".")) + "\n",
           ".SH SYNOPSIS\n.B ostrixctl\n.I COMMAND\n[\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n",
           ".SH DESCRIPTION\nWhat\n.B ostrixctl \\-\\-help\nprints:\n", verbatim(root.help),
           ".SH COMMANDS\n"]
    for command in root.walk():
        if command is root:
            continue
        out.append(".SS " + roff(" ".join(command.words)) + "\n" + verbatim(command.help))
    out.append(".SH EXIT STATUS\n")
    for code, meaning in exit_status(root.help):
        out.append(f".TP\n.B {code}\n{roff(meaning)}\n")
    out.append(".SH SEE ALSO\n.BR ostrix\\-editor (1),\n.BR ostrix\\-sim (1)\n")
    return "".join(out)


def sim_page(help_text, version):
    return "".join([
        f'.TH OSTRIX\\-SIM 1 "{DATE}" "ostrix-sim {version}" "User Commands"\n',
        ".SH NAME\nostrix\\-sim \\- serve emulated Ostrix boxes on loopback addresses\n",
        ".SH SYNOPSIS\n.B ostrix\\-sim\n[\\fB\\-\\-set\\fR \\fIFILE\\fR] "
        "[\\fB\\-\\-silent\\fR \\fIFIRST\\-LAST\\fR ...]\n",
        ".SH DESCRIPTION\nWhat\n.B ostrix\\-sim \\-\\-help\nprints:\n", verbatim(help_text),
        ".SH SEE ALSO\n.BR ostrix\\-editor (1),\n.BR ostrixctl (1)\n"])


# ---- bash ------------------------------------------------------------------------------------


def bash_case(root, body_of):
    lines = []
    for command in root.walk():
        body = body_of(command)
        if body:
            lines.append(f'    "{" ".join(command.words)}") {body} ;;')
    return "\n".join(lines)


def bash_script(root):
    def words(items):
        return "echo '" + " ".join(items) + "'" if items else ""

    def positional_kinds(command):
        kinds = " ".join(kind_of(n) or "-" for n, _ in command.positionals)
        return f"echo '{kinds}'" if kinds.strip("- ") else ""

    def value_options(command):
        return words([f"{n}={kind_of(v) or '-'}" for names, takes, v, _ in command.options
                      if takes for n in names])

    return f"""# bash completion for ostrixctl, generated from its --help          -*- shell-script -*-
_ostrixctl_commands() {{
  case "$1" in
{bash_case(root, lambda c: words(n for n, _ in c.subcommands))}
  esac
}}
_ostrixctl_options() {{
  case "$1" in
{bash_case(root, lambda c: words(n for names, _, _, _ in c.options for n in names))}
  esac
}}
# The options that take a value, as NAME=KIND (file, dir or -).
_ostrixctl_values() {{
  case "$1" in
{bash_case(root, value_options)}
  esac
}}
# The kinds of the positional arguments in their order (file, dir or -).
_ostrixctl_arguments() {{
  case "$1" in
{bash_case(root, positional_kinds)}
  esac
}}
_ostrixctl_complete_kind() {{
  case "$1" in
    file) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$2")) ;;
    dir) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$2")) ;;
  esac
}}
_ostrixctl() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} path="" count=0 i word entry kind=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${{COMP_WORDS[i]}}
    if [[ $word == -* ]]; then
      for entry in $(_ostrixctl_values "$path"); do
        if [[ ${{entry%%=*}} == "$word" ]]; then
          ((i++))
          [[ $i == "$COMP_CWORD" ]] && kind=${{entry#*=}}
        fi
      done
    elif ((count == 0)) && [[ " $(_ostrixctl_commands "$path") " == *" $word "* ]]; then
      path="${{path:+$path }}$word"
    else
      ((count++))
    fi
  done
  COMPREPLY=()
  if [[ -n $kind ]]; then
    _ostrixctl_complete_kind "$kind" "$cur"
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_ostrixctl_options "$path")" -- "$cur"))
  elif ((count == 0)) && [[ -n $(_ostrixctl_commands "$path") ]]; then
    COMPREPLY=($(compgen -W "$(_ostrixctl_commands "$path")" -- "$cur"))
  else
    local kinds=($(_ostrixctl_arguments "$path"))
    _ostrixctl_complete_kind "${{kinds[count]}}" "$cur"
  fi
  return 0
}}
complete -F _ostrixctl ostrixctl
"""


# ---- zsh -------------------------------------------------------------------------------------


def zsh_text(text):
    return text.replace("\\", "\\\\").replace("'", "'\\''").replace("[", "\\[").replace(
        "]", "\\]").replace(":", "\\:")


def zsh_action(kind):
    return {"file": "_files", "dir": "_files -/"}.get(kind, " ")


def zsh_function(command):
    name = "_ostrixctl" + "".join("_" + w for w in command.words)
    argument_rules = []
    for names, takes, value, text in command.options:
        exclusive = "(" + " ".join(names) + ")" if len(names) > 1 else ""
        brace = "{" + ",".join(names) + "}" if len(names) > 1 else names[0]
        value_spec = f":{zsh_text(value.split()[0].lower())}:{zsh_action(kind_of(value))}" \
            if takes else ""
        quoted = f"'{exclusive}'{brace}'[{zsh_text(text)}]{value_spec}'" if exclusive \
            else f"'{brace}[{zsh_text(text)}]{value_spec}'"
        argument_rules.append(quoted)
    for i, (arg, text) in enumerate(command.positionals, 1):
        argument_rules.append(f"'{i}:{zsh_text(arg.lower())}:{zsh_action(kind_of(arg))}'")
    lines = [f"{name}() {{"]
    if command.subcommands:
        items = " ".join(f"'{zsh_text(n)}:{zsh_text(t)}'" for n, t in command.subcommands)
        lines += ["  local -a commands", f"  commands=({items})",
                  "  _arguments -C " + " ".join(argument_rules) + " '1:command:->command' '*::arg:->arg'",
                  "  case $state in",
                  "    command) _describe command commands ;;",
                  f"    arg) local f={name}_$words[1]; (( $+functions[$f] )) && $f ;;",
                  "  esac"]
    else:
        lines.append("  _arguments " + " ".join(argument_rules))
    lines.append("}")
    return "\n".join(lines)


def zsh_script(root):
    functions = "\n".join(zsh_function(c) for c in root.walk())
    return f"#compdef ostrixctl\n# zsh completion for ostrixctl, generated from its --help\n" \
           f"{functions}\n_ostrixctl \"$@\"\n"


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ostrixctl", "--sim", "--editor-page", "--version", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    root = Command(args.ostrixctl, [])
    if not root.subcommands:
        raise SystemExit("cli_docs.py: ostrixctl --help lists no command")
    os.makedirs(args.out, exist_ok=True)
    with open(args.editor_page) as f:
        editor = f.read().replace("@VERSION@", args.version).replace("@DATE@", DATE)
    files = {"ostrixctl.1": ostrixctl_page(root, args.version),
             "ostrix-sim.1": sim_page(run_help(args.sim), args.version),
             "ostrix-editor.1": editor,
             "ostrixctl.bash": bash_script(root),
             "_ostrixctl": zsh_script(root)}
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
