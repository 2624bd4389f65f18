"""The game's generated data: main scene, level templates, cast rigs, animation controllers, effects, gift,
materials and sprites, all built from primitive shapes. Level tuning is the table in levels.py."""
