# Sourced by the command-line script tests: counted checks and the conditions they use.
passed=0
failed=0

check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
output_is() { # expected text, command...
    local expected=$1
    shift
    [ "$("$@" 2>&1)" = "$expected" ]
}
output_has() { # expected fragment, command...
    local expected=$1
    shift
    "$@" 2>&1 | grep -qF -- "$expected"
}
fails_with() { # exit code, fragment of stderr, command...
    local code=$1 fragment=$2
    shift 2
    local err
    err=$("$@" 2>&1 >/dev/null)
    [ $? -eq "$code" ] && grep -qF -- "$fragment" <<<"$err"
}
expect() { # description, then a condition that must hold (its own output is kept)
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
has() { grep -qF -- "$1" "$2"; } # fragment, file
