#!/usr/bin/env python3
"""Writes e_name.txt: 2000 generated display names for players and the robot.

Lines 1-1000 are group 0, paired by the lobby with the animal avatars (odd avatar
indices: pictures 02, 04, 06, 08); lines 1001-2000 are group 1, paired with the critter
avatars (even indices: pictures 01, 03, 05, 07, 09). Every name is unique, ASCII, at most
20 bytes, without white space or control characters (the game server refuses those in
user names). The output is the same on every run.

usage: make_names.py OUTPUT
"""
import random
import sys

GROUP_SIZE = 1000
MAX_BYTES = 20

ADJECTIVES = [
    "Sunny", "Minty", "Brave", "Lucky", "Zippy", "Jolly", "Cosy", "Witty", "Bouncy",
    "Happy", "Snappy", "Rosy", "Fuzzy", "Sleepy", "Sparky", "Swift", "Gentle", "Clever",
    "Dizzy", "Peppy", "Breezy", "Cheery", "Mellow", "Nifty", "Plucky", "Quirky", "Sassy",
    "Chilly", "Dandy", "Frosty", "Giddy", "Honey", "Lively", "Merry", "Nimble", "Perky",
    "Quick", "Silly", "Sunset", "Tiny", "Velvet", "Wiggly", "Amber", "Coral", "Misty",
    "Pebble", "Maple", "Cocoa", "Berry", "Lemon", "Ginger", "Olive", "Cherry", "Indigo",
    "Golden", "Silver", "Starry", "Snowy", "Stormy", "Rainy", "Cloudy", "Windy", "Mossy",
    "Cosmic", "Pixel", "Turbo", "Mighty", "Noble", "Royal", "Epic", "Shiny", "Glowy",
]

ANIMALS = [
    "Fox", "Otter", "Panda", "Kitten", "Bunny", "Koala", "Badger", "Beaver", "Hedgehog",
    "Owl", "Puffin", "Penguin", "Seal", "Walrus", "Lynx", "Tiger", "Lion", "Cub", "Moose",
    "Deer", "Fawn", "Pony", "Zebra", "Giraffe", "Llama", "Alpaca", "Sloth", "Lemur",
    "Gecko", "Turtle", "Dolphin", "Whale", "Squirrel", "Chipmunk", "Mole", "Raccoon",
    "Ferret", "Mouse", "Hamster", "Parrot", "Robin", "Sparrow", "Swan", "Duckling",
    "Goose", "Heron", "Falcon", "Wolf", "Bear", "Yak",
]

CRITTERS = [
    "Blob", "Bot", "Robo", "Alien", "Dino", "Monster", "Gremlin", "Goblin", "Sprite",
    "Pixie", "Imp", "Golem", "Comet", "Rocket", "Meteor", "Nova", "Quasar", "Orbit",
    "Gizmo", "Widget", "Gadget", "Droid", "Cyborg", "Mochi", "Dumpling", "Jelly",
    "Muffin", "Cupcake", "Noodle", "Pudding", "Waffle", "Pickle", "Nugget", "Sprout",
    "Bubble", "Spark", "Ember", "Flame", "Glitch", "Bleep", "Zap", "Yeti", "Troll",
    "Dragon", "Wisp", "Phantom", "Kraken", "Ufo", "Beacon", "Crystal",
]

SUFFIXES = ["", "", "", "_", "x", "o"]


def make_group(nouns, rng, taken):
    names = []
    while len(names) < GROUP_SIZE:
        name = rng.choice(ADJECTIVES) + rng.choice(nouns)
        roll = rng.random()
        if roll < 0.45:
            name += str(rng.randint(1, 99))
        elif roll < 0.55:
            name += rng.choice(SUFFIXES) + str(rng.randint(100, 999))
        if len(name.encode("ascii")) > MAX_BYTES or name in taken:
            continue
        taken.add(name)
        names.append(name)
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rng = random.Random(20240611)
    taken = set()
    names = make_group(ANIMALS, rng, taken) + make_group(CRITTERS, rng, taken)
    for name in names:
        assert name.isascii() and name.isprintable() and not any(c.isspace() for c in name)
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
