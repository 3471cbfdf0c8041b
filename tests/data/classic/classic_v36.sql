-- An old installation at schema version 36: every column the import reads.
CREATE TABLE user_data (user_id INTEGER PRIMARY KEY, isLocal NUMERIC, std_user TEXT, name TEXT,
  email TEXT, passwd TEXT, weight NUMERIC, height NUMERIC, gender NUMERIC, firstname TEXT,
  lastname TEXT, birthday_unixtime NUMERIC, facebook_uid NUMERIC, global_id NUMERIC,
  is_facebook_user NUMERIC NOT NULL DEFAULT 0, lastRouteSyncCompletedAt NUMERIC,
  isConnectedToMyFitnessPal NUMERIC);
CREATE TABLE session_data (session_id INTEGER PRIMARY KEY, fk_runner_id NUMERIC,
  fk_sporttype_id NUMERIC, workout_id NUMERIC, global_session_id NUMERIC, is_active NUMERIC,
  start_timestamp NUMERIC NOT NULL DEFAULT -1, end_timestamp NUMERIC NOT NULL DEFAULT -1,
  distance NUMERIC NOT NULL DEFAULT 0, duration NUMERIC NOT NULL DEFAULT 0,
  avg_speed NUMERIC NOT NULL DEFAULT 0, upward_in_meter NUMERIC NOT NULL DEFAULT 0,
  downward_in_meter NUMERIC_NOT_NULL DEFAULT 0, max_speed NUMERIC_NOT_NULL DEFAULT 0,
  kCal NUMERIC_NOT_NULL DEFAULT -1, manually_entered NUMERIC_NOT_NULL DEFAULT 0,
  competition_id NUMERIC NOT NULL DEFAULT -1, competition_attend_id NUMERIC NOT NULL DEFAULT -1,
  temperature NUMERIC NOT NULL DEFAULT -1000, avg_heart_rate NUMERIC NOT NULL DEFAULT -1,
  max_heart_rate NUMERIC NOT NULL DEFAULT -1, description TEXT,
  feeling NUMERIC NOT NULL DEFAULT -1, surface NUMERIC NOT NULL DEFAULT -1,
  weather NUMERIC NOT NULL DEFAULT -1, updated_on_server_at NUMERIC NOT NULL DEFAULT 0,
  isLiveTracking NUMERIC NOT NULL DEFAULT 0,
  lastTransferedLocationIndex NUMERIC NOT NULL DEFAULT 0,
  lastTransferedHeartrateIndex NUMERIC NOT NULL DEFAULT 0,
  heartRateZoneBegin NUMERIC NOT NULL DEFAULT 0, heartRateZone12 NUMERIC NOT NULL DEFAULT 0,
  heartRateZone23 NUMERIC NOT NULL DEFAULT 0, heartRateZone34 NUMERIC NOT NULL DEFAULT 0,
  heartRateZone45 NUMERIC NOT NULL DEFAULT 0, heartRateZoneEnd NUMERIC NOT NULL DEFAULT 0,
  heartRateSensorVendor TEXT, heartRateSensorConnectionType TEXT, heartRateSensorName TEXT,
  heartRateSensorFirmwareVersion TEXT, last_saved_timestamp NUMERIC NOT NULL DEFAULT -1,
  globalRouteId TEXT, storyRunKey TEXT);
CREATE TABLE Workout (workout_id INTEGER PRIMARY KEY, isDefault NUMERIC NOT NULL DEFAULT 0,
  workout_type NUMERIC, distance NUMERIC, time NUMERIC, kCal NUMERIC, description TEXT,
  withWarmUp NUMERIC NOT NULL DEFAULT 0, withCoolDown NUMERIC NOT NULL DEFAULT 0,
  repeatCount NUMERIC NOT NULL DEFAULT 0, workoutGlobalId NUMERIC NOT NULL DEFAULT 0,
  workoutReferenceId NUMERIC NOT NULL DEFAULT 0, sportTypeId NUMERIC NOT NULL DEFAULT 1,
  warmupLengthInSeconds NUMERIC NOT NULL DEFAULT 0,
  cooldownLengthInSeconds NUMERIC NOT NULL DEFAULT 0,
  overallDurationInSeconds NUMERIC NOT NULL DEFAULT 0, name TEXT,
  trainingDayReferenceId NUMERIC NOT NULL DEFAULT 0, accomplishedAt NUMERIC NOT NULL DEFAULT 0,
  globalSessionId NUMERIC NOT NULL DEFAULT 0, trainingPlanReferenceId NUMERIC NOT NULL DEFAULT 0,
  measurementSystem NUMERIC NOT NULL DEFAULT 0);
CREATE TABLE Workout_Interval (interval_id INTEGER PRIMARY KEY, workout_id NUMERIC,
  intensity NUMERIC, base NUMERIC, value NUMERIC, secondaryValue NUMERIC NOT NULL DEFAULT 0,
  workoutIntervalGlobalId NUMERIC NOT NULL DEFAULT 0, sortOrder NUMERIC NOT NULL DEFAULT 0,
  groupNumber NUMERIC NOT NULL DEFAULT 0, groupRepeatCount NUMERIC NOT NULL DEFAULT 0,
  trainingPlanReferenceId NUMERIC NOT NULL DEFAULT 0);
CREATE TABLE elevation_data (elevation_id INTEGER PRIMARY KEY, session_id NUMERIC, altitude NUMERIC);
CREATE TABLE voice (voiceId INTEGER PRIMARY KEY, name TEXT, systemName TEXT, isBuiltIn NUMERIC,
  isAvailableLocally NUMERIC, version NUMERIC, language NUMERIC, downloadUrl TEXT);
CREATE TABLE Routes (route_id INTEGER PRIMARY KEY, name TEXT, endLatitude NUMERIC,
  endLongitude NUMERIC, encodedTrace TEXT, isSearchResult NUMERIC);
CREATE TABLE geoimagedata (image_id INTEGER PRIMARY KEY, isUploaded NUMERIC, note TEXT,
  width NUMERIC, height NUMERIC, filesize NUMERIC, timestamp NUMERIC, duration NUMERIC,
  distance NUMERIC, longitude NUMERIC, latitude NUMERIC, global_image_id NUMERIC, filename TEXT,
  session_id NUMERIC);
CREATE TABLE gps_data (gps_data_id INTEGER PRIMARY KEY, session_id NUMERIC, longitude NUMERIC,
  latitude NUMERIC, altitude NUMERIC, distanceInMeter NUMERIC, session_timestamp NUMERIC,
  speedInMeterPerSecond NUMERIC, upward_in_meter NUMERIC, downward_in_meter NUMERIC,
  gps_unix_timestamp NUMERIC, unix_timestamp NUMERIC, h_accuracy NUMERIC, v_accuracy NUMERIC);
CREATE TABLE heartrate (heartrate_id INTEGER PRIMARY KEY, session_id NUMERIC, timestamp NUMERIC,
  heartrate NUMERIC, signal_strength NUMERIC, duration NUMERIC, distance NUMERIC);
CREATE TABLE TrainingPlans (plan_id INTEGER PRIMARY KEY, localUserId NUMERIC);
CREATE TABLE TrainingDays (day_id INTEGER PRIMARY KEY, trainingPlanReferenceId NUMERIC);

-- The logged-in user (known password), a second local user with text in numeric columns.
INSERT INTO user_data VALUES (1, 0, 'YES', 'anna', 'anna@example.org', 'hunter2-classic', 72.5,
  168, 0, 'Anna', 'Berg', 441763200000, 0, 98765, 0, 0, 1);
INSERT INTO user_data VALUES (2, 1, 'NO', 'local', '', NULL, 'heavy', NULL, 1, NULL, NULL,
  NULL, NULL, NULL, 0, NULL, 'x');

INSERT INTO voice VALUES (100, 'Anna (English)', 'en1', 1, 1, 2, 0, NULL);
INSERT INTO voice VALUES (400, 'Emma (English)', 'en2', 0, 1, 3, 0, NULL);
INSERT INTO voice VALUES (500, 'Lena (Deutsch)', 'de2', 0, 0, 1, 1, NULL);

-- Own workouts: pace 300 s/km, a 10K distance, an interval with warm-up, two intervals,
-- repeat 2 and cool-down, an interval repeating -1 (20 times), a zero-valued distance, a
-- workout from the server (skipped), a default workout (skipped).
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description) VALUES
  (1, 1, 0, 300, 0, 'Tempo');
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description) VALUES
  (2, 2, 10000, 0, 0, '10K');
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description, withWarmUp,
  withCoolDown, repeatCount) VALUES (3, 5, 0, 0, 0, 'Intervals', 1, 1, 2);
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description, repeatCount)
  VALUES (4, 5, 0, 0, 0, 'Many', -1);
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description) VALUES
  (5, 2, 0, 0, 0, 'Nothing');
INSERT INTO Workout (workout_id, workout_type, distance, time, kCal, description,
  workoutGlobalId) VALUES (6, 3, 0, 600, 0, 'Server', 77);
INSERT INTO Workout (workout_id, isDefault, workout_type, distance, time, kCal, description)
  VALUES (7, 1, 3, 0, 900, 0, 'Default');
INSERT INTO Workout_Interval (workout_id, intensity, base, value) VALUES (3, 2, 1, 60);
INSERT INTO Workout_Interval (workout_id, intensity, base, value) VALUES (3, 0, 0, 400);
INSERT INTO Workout_Interval (workout_id, intensity, base, value) VALUES (3, 1, 7, 99);
INSERT INTO Workout_Interval (workout_id, intensity, base, value) VALUES (4, 2, 1, 30);

-- Sessions: old and never uploaded (imported), old and uploaded (not), recent and uploaded
-- (imported), start 0 (skipped), a live one without end, text in numeric columns.
-- Start times are filled in by the test relative to its clock (:old, :recent).
INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, workout_id,
  global_session_id, is_active, start_timestamp, end_timestamp, distance, duration, kCal,
  temperature, feeling, surface, weather, description) VALUES
  (10, 1, 1, 3, 0, 0, 1388534400000, 1388538000000, 10000, 3600000, 700, 21.5, 2, 0, 1, 'Park'),
  (11, 1, 2, NULL, 1234, 0, 1388620800000, 1388624400000, 5000, 1800000, -1, -1000, 7, 1, 0, NULL),
  (12, 1, 1, NULL, -5, 0, 0, 0, 0, 0, -1, -3.5, -1, 0, 0, NULL),
  (13, 2, 'run', NULL, 0, 1, 1388707200000, -1, 'far', 'long', NULL, 'warm', 'good', 'x', 'y', NULL);
INSERT INTO gps_data (session_id, longitude, latitude, altitude, distanceInMeter,
  session_timestamp, speedInMeterPerSecond, upward_in_meter, downward_in_meter,
  gps_unix_timestamp, unix_timestamp, h_accuracy, v_accuracy) VALUES
  (10, 13.4, 52.5, 34.5, 0, 0, 0, 0, 0, 1388534400, 1388534400000, 300, -5),
  (10, 13.41, 52.51, 40.25, 812.7, 300000, 2.5, 6.9, 1.2, 1388534700, 1388534700000, 4.5, 7.49);
INSERT INTO heartrate (session_id, timestamp, heartrate, signal_strength, duration, distance)
  VALUES (10, 1388534400.25, 121, 0.98, 0, 0.5), (10, 1388534460, 300, 1.0, 60000, 201.5);
INSERT INTO geoimagedata (isUploaded, note, width, height, filesize, timestamp, duration,
  distance, longitude, latitude, global_image_id, filename, session_id) VALUES
  (0, 'View', 640, 480, 12345, 1388535000, 600000, 1500.5, 13.405, 52.505, 0, 'view.jpg', 10),
  (0, 'Escape', 640, 480, 100, 1388535100, 0, 0, 0, 0, 0, '../x', 10),
  (0, 'Orphan', 640, 480, 100, 1388535100, 0, 0, 0, 0, 0, 'orphan.jpg', 99);
INSERT INTO elevation_data (session_id, altitude) VALUES (10, 0), (10, 35);
INSERT INTO Routes (name) VALUES ('Loop');
