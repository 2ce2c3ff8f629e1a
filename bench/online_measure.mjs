// Online play measured through the executable and the stand-in server on loopback:
//   - the time from the size press to the battle board when an opponent is already searching,
//     beside the waits the game itself builds in (matchmaker interval + slide + panel + slide);
//   - the CPU share of an idle lobby and of a battle waiting for the opponent's move.
// Usage: TINTFEUD_EXE=build/tintfeud node bench/online_measure.mjs [RUNS] [CPU_SECONDS]
// Headless games run frames only inside a `wait`, so the CPU is taken over one long wait.
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { Game, Server, button, child, find } from '../tests/e2e/driver.mjs';

const runs = Number(process.argv[2] ?? 5);
const cpuSeconds = Number(process.argv[3] ?? 10);
const matchmakerInterval = 1;                 // the stand-in's, in seconds
const builtIn = matchmakerInterval + 0.3 + 1.5 + 0.3;
const LOBBY = 10001, WAITING = 5, HOST_BOARD = 10, JOIN_BOARD = 11, ONLINE_ITEM = 10000;

const lobbyOf = (tree) => find(tree, (n) => n.tag === LOBBY && n.kind === 'Layer');
const boardOf = (tree) => child(lobbyOf(tree), HOST_BOARD) ?? child(lobbyOf(tree), JOIN_BOARD);
const dirs = [];

function player(server, name) {
  const dir = mkdtempSync(join(tmpdir(), 'tintfeud-measure-'));
  dirs.push(dir);
  return new Game([...server.gameArgs(), '--data-dir', dir, '--lang', 'en',
    '--player-id', `measure-${name}-${randomBytes(6).toString('hex')}`, '--player-name', name]);
}

async function openLobby(game) {
  await game.advance(2);
  await game.tapNode(find(await game.tree(), (n) => n.tag === ONLINE_ITEM));
  await game.until((tree) => lobbyOf(tree) && !child(lobbyOf(tree), WAITING), 'the signed-in lobby');
}

// Seconds of CPU (user + system) the process has used.
function cpuOf(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // clock ticks of 1/100 s
}
async function cpuShare(game, seconds) {
  const before = cpuOf(game.proc.pid), start = Date.now();
  await game.wait(seconds);
  return (cpuOf(game.proc.pid) - before) / ((Date.now() - start) / 1000);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs, digits = 2) => `median ${median(xs).toFixed(digits)}, min ${Math.min(...xs).toFixed(digits)}, max ${Math.max(...xs).toFixed(digits)}`;

const toBoard = [], idleLobby = [], waitingBattle = [];
for (let run = 0; run < runs; ++run) {
  const server = await Server.start(['--matchmaker-interval', String(matchmakerInterval)]);
  const ann = player(server, 'Ann'), bob = player(server, 'Bob');
  try {
    await Promise.all([openLobby(ann), openLobby(bob)]);
    idleLobby.push(await cpuShare(ann, cpuSeconds));
    await bob.tapNode(button(await bob.tree(), 'Small 9x9'), 0);
    await bob.wait(0.5);  // Bob's ticket is in before Ann asks
    const pressed = Date.now();
    await ann.tapNode(button(await ann.tree(), 'Small 9x9'), 0);
    const boardsUp = bob.until((t) => boardOf(t), 'Bob\'s board', 30);
    // The board in place: its slide over, its box at the screen's left edge.
    await ann.until((t) => boardOf(t)?.box[0] === 0 && boardOf(t), 'Ann\'s board in place', 30, 0.02);
    toBoard.push((Date.now() - pressed) / 1000);
    await boardsUp;
    // Whoever is not to move waits for the other, who does not move.
    const waiting = child(boardOf(await ann.tree()), 101)?.opacity === 255 ? bob : ann;
    waitingBattle.push(await cpuShare(waiting, cpuSeconds));
  } finally {
    await Promise.all([ann.kill(), bob.kill()]);
    await server.stop();
  }
}
for (const dir of dirs) rmSync(dir, { recursive: true, force: true });

console.log(`runs: ${runs}, CPU over ${cpuSeconds} s each (share of one core)`);
console.log(`size press -> battle board, opponent already searching: ${fmt(toBoard)} s`);
console.log(`  the game's own waits: matchmaker ${matchmakerInterval} s + slide 0.3 s + panel 1.5 s + slide 0.3 s = ${builtIn.toFixed(1)} s`);
console.log(`idle lobby CPU: ${fmt(idleLobby, 4)}`);
console.log(`battle waiting for the opponent's move, CPU: ${fmt(waitingBattle, 4)}`);
