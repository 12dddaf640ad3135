#!/usr/bin/perl
# bench/many_files_game.pl DIR COUNT TOTAL_BYTES: writes a deterministic game of COUNT files of
# TOTAL_BYTES in all (sizes spread from a few bytes to twice the mean, contents pseudo-random so
# that archives do not shrink them) into DIR, which must not exist, a hundred files a folder.
use strict;
use warnings;

my ($root, $count, $total) = @ARGV;
die "usage: bench/many_files_game.pl DIR COUNT TOTAL_BYTES\n" unless defined $total && $count > 0;
die "many_files_game: $root exists already\n" if -e $root;

my $seed = 12345;
sub next_random { $seed = ($seed * 1103515245 + 12345) % 2147483648; return $seed; }

my $mean = int($total / $count);
my $block = join("", map { chr((next_random() >> 16) % 256) } 1 .. 65536);
my $written = 0;
for my $i (0 .. $count - 1) {
  my $folder = sprintf("%s/data/d%03d", $root, int($i / 100));
  mkdir "$root" unless -d $root;
  mkdir "$root/data" unless -d "$root/data";
  mkdir $folder unless -d $folder;
  my $size = 1 + (next_random() >> 4) % (2 * $mean);
  $size = 1 if $size < 1;
  my $offset = (next_random() >> 8) % 65536;
  my $content = '';
  while (length($content) < $size) {
    $content .= substr($block, $offset) . substr($block, 0, $offset);
    $offset = ($offset * 7 + 1) % 65536;
  }
  my $path = sprintf("%s/f%05d.bin", $folder, $i);
  open(my $fh, '>:raw', $path) or die "many_files_game: cannot write $path: $!\n";
  print $fh substr($content, 0, $size);
  close($fh) or die "many_files_game: cannot write $path: $!\n";
  $written += $size;
}
printf("many-files game: %d files, %.1f MiB in %s\n", $count, $written / 1048576, $root);
