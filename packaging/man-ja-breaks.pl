#!/usr/bin/perl
# Japanese text in a manual page: it has no blanks between words, so roff is
# told that it may break a line between two wide characters (\:), though not
# before closing or after opening punctuation, and a text line that ends in a
# wide character and goes on with one in the next line is joined without a
# blank (\c). Requests (lines that begin with "." or "'") are left alone.
#
#   perl man-ja-breaks.pl PAGE OUTPUT
use utf8;
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));
use open IO => qw(:encoding(UTF-8));

my $wide = qr/[\x{2E80}-\x{FFEF}]/;
my $no_break_after = qr/[「『（［]/;
my $no_break_before = qr/[。、」』）］・ー]/;
my ($input, $output) = @ARGV;
die "usage: man-ja-breaks.pl PAGE OUTPUT\n" unless defined $output;
open(my $in, '<', $input) or die "$input: $!\n";
my @lines = <$in>;
close $in;
chomp @lines;
for my $i (0 .. $#lines) {
  next if $lines[$i] =~ /^[.']/;
  $lines[$i] =~ s/(?<=$wide)(?<!$no_break_after)(?=$wide)(?!$no_break_before)/\\:/g;
  my $next = $i < $#lines ? $lines[$i + 1] : '';
  $lines[$i] .= '\c' if $lines[$i] =~ /$wide$/ && $next =~ /^$wide/;
}
open(my $out, '>', $output) or die "$output: $!\n";
print $out "$_\n" for @lines;
close $out or die "$output: $!\n";
