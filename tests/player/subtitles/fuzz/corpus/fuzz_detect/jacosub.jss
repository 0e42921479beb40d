#TIMERES 100
0:00:01.00 0:00:03.50 D Hello\nWorld
0:00:04.00 0:00:05.00 JL {comment}Second~line
@600 @700 RDB Hidden
