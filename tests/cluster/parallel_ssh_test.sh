#!/usr/bin/env bash
# The GNU parallel recipe of docs/renderer.md ("GNU parallel over ssh") run as the docs print it,
# with hosts, a shared folder and an N of its own, over a dozen grooves: the hosts are two names
# for one sshd that the test starts on 127.0.0.1, with host keys, a user key and an ssh
# configuration of its own (PARALLEL_SSH), and the sessions get a home folder of the test's own,
# into which the build is installed as the main command installs it. Both hosts render shares,
# and the files are byte for byte one machine's batch of the list. Needs root, for sshd to serve
# the sessions of any user; without it, it skips itself.
# usage: parallel_ssh_test.sh SOURCE_ROOT VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/past_one_machine.sh"
set_up_recipe_test "$@"
tasks=5

[[ $(id -u) -eq 0 ]] || skip "sshd needs root to serve a session"

for program in /usr/sbin/sshd ssh ssh-keygen parallel; do
    command -v "$program" >/dev/null || fail "$program is not installed (packages openssh-server and parallel)"
done

show_failure_logs() {
    if [[ -n ${work:-} ]]; then
        tail -n 30 "$work/sshd.log" "$work/joblog" >&2 2>/dev/null || true
    fi
}

started=$(now)
work=$(mktemp -d)
sshd=
finish() {
    local status=$?
    if [[ -n $sshd ]]; then
        kill "$sshd" 2>/dev/null || true
        wait "$sshd" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT

# sshd running as root will not start without the folder its unprivileged half is confined to,
# which a system's own sshd makes as it starts. It is left as the system would have it: another
# test's sshd may be starting with it.
mkdir -p -m 755 /run/sshd

ssh-keygen -q -N '' -t ed25519 -f "$work/host_key" -C quintarelo-test-host
ssh-keygen -q -N '' -t ed25519 -f "$work/user_key" -C quintarelo-test-user
read -r port < <(free_ports 1)

# A session's HOME comes from the user's passwd entry, and SetEnv then replaces it: the sessions'
# shells read their start-up files from the test's home folder, and the renderer looks for its
# bundle there. The user's key is authorised in a file of the test's own, which lies below /tmp.
cat >"$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
PidFile none
AuthorizedKeysFile $work/user_key.pub
AuthenticationMethods publickey
UsePAM no
StrictModes no
SetEnv HOME=$work/home
EOF

# Two host names for the one sshd. With a configuration file given, ssh reads nothing of the
# real home folder's ~/.ssh, and makes no ~/.ssh there.
cat >"$work/ssh_config" <<EOF
Host host1 host2
    HostName 127.0.0.1
    Port $port
    HostKeyAlias quintarelo-test-host
    IdentityFile $work/user_key
    IdentitiesOnly yes
    UserKnownHostsFile $work/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
EOF
echo "quintarelo-test-host $(cat "$work/host_key.pub")" >"$work/known_hosts"
export PARALLEL_SSH="ssh -F $work/ssh_config"
unset SSH_AUTH_SOCK

/usr/sbin/sshd -D -e -f "$work/sshd_config" >"$work/sshd.log" 2>&1 &
sshd=$!

install_in_test_home "$work/home"
deadline=$((SECONDS + 20))
until session_home=$($PARALLEL_SSH host1 'echo ~' 2>/dev/null); do
    kill -0 "$sshd" 2>/dev/null || fail "sshd did not start"
    ((SECONDS <= deadline)) || fail "sshd did not let the test in within 20 s"
    sleep 0.1
done
[[ $session_home == "$HOME" ]] || fail "a session's home folder is $session_home, not the test's $HOME"
echo "sshd on 127.0.0.1:$port let the test in $(since "$started") after the test began"

mkdir "$work/shared"
cd "$work/shared"
write_corpus
batch_on_one_machine "$work/whole"
commands=$(recipe_commands "GNU parallel over ssh" 1 hosts shared N)
recipe_started=$(now)
# The shell runs the recipe from elsewhere than the shared folder, as a user would; parallel's
# options from the environment add a log of each task's host and exit status.
(cd "$work" && hosts=host1,host2 shared=$work/shared N=$tasks PARALLEL="--joblog $work/joblog" \
    bash -euo pipefail -c "$commands" >"$work/recipe.log" 2>&1 </dev/null) ||
    fail "the recipe failed: $(tail -n 20 "$work/recipe.log")"
echo "The recipe's $tasks tasks done in $(since "$recipe_started")"

hosts_used=$(awk 'NR > 1 && $7 == 0 { print $2 }' "$work/joblog" | sort -u | xargs)
[[ $(awk 'NR > 1 && $7 == 0' "$work/joblog" | wc -l) -eq $tasks && $hosts_used == "host1 host2" ]] ||
    fail "the tasks did not all succeed on both hosts: $(cat "$work/joblog")"
diff --recursive --brief "$work/whole" renders || fail "the tasks' files differ from one machine's batch"

echo "PASS: ${#corpus_list[@]} files in $tasks tasks on two hosts over ssh, byte for byte one machine's batch, $(since "$started") in all"
