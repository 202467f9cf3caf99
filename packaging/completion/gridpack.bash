# bash completion for gridpack: its options, workbooks (.xlsx, .xlsb, in any
# case) after --input and Parquet files after --output, folders everywhere a
# path goes. Installed as /usr/share/bash-completion/completions/gridpack;
# or load it by hand: source packaging/completion/gridpack.bash

# Prints the files and folders starting with $1 whose names end in one of
# the extensions $2... (compared in lower case), one a line.
_gridpack_paths() {
  local cur=$1 path
  shift
  local -a candidates
  mapfile -t candidates < <(compgen -f -- "$cur")
  for path in "${candidates[@]}"; do
    if [[ -d $path ]]; then
      printf '%s\n' "$path"
      continue
    fi
    local lower=${path,,} extension
    for extension in "$@"; do
      if [[ $lower == *."$extension" ]]; then
        printf '%s\n' "$path"
        break
      fi
    done
  done
}

_gridpack() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # `--input=bo<TAB>`: bash splits at '=' (COMP_WORDBREAKS), so the option is
  # two words back and the current word may be the '=' itself.
  if [[ $cur == "=" ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  COMPREPLY=()
  case $prev in
    -i | --input)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_gridpack_paths "$cur" xlsx xlsb)
      return 0
      ;;
    -o | --output)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_gridpack_paths "$cur" parquet)
      return 0
      ;;
    --sheet-name | --sheet-index | --skip-rows | --batch-size)
      return 0
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options="--input --output --sheet-name --sheet-index --skip-rows --batch-size --help --version -i -o -h -V"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  fi
  return 0
}

complete -F _gridpack gridpack
